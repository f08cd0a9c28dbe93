#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWebEngineView;

namespace velmora {

class MainWindow;
class ResultsPageWatch;

// Why a search showed no results page.
enum class SearchFailure {
    None,
    ClickNotMade, // what the click aims at was not there (no tree node, no such page link)
    NotStarted,   // the click was made, and the window started no search within the bound
    NoPage,       // the window searched, and showed no results page within the bound
    WarningShown, // the window showed a warning instead of a results page
};

// What one search came to: whether a results page was shown within the bound, the time from
// the click to its paint, and its item rows; or why it failed, with the warning's text.
struct SearchOutcome
{
    bool shown = false;
    double clickToPaintMs = 0;
    int itemRows = 0;
    SearchFailure failure = SearchFailure::None;
    QString warning;
    // With NoPage: whether the search had ended when the bound was up, and what the page held.
    QString detail;
};

// "the click could not be made", ..., with the warning's text in quotes.
QString Describe(const SearchOutcome &outcome);

// Drives the program's own window the way a shopper does, one search at a time: it types and
// clicks with real input events, and times each search from the click to the paint of the
// results page it brings (ResultsPageWatch: loaded, pictures included, and painted). Every wait
// is bounded. Nothing here assumes that a results page exists when the window has been made.
class SearchDriver
{
public:
    SearchDriver(MainWindow &window, int boundMs);
    ~SearchDriver();
    SearchDriver(const SearchDriver &) = delete;
    SearchDriver &operator=(const SearchDriver &) = delete;

    // Waits for the window's first results page (the start-up search).
    SearchOutcome WaitForFirstPage();

    // Types a word of an item title on the page shown (so that it finds items in the category
    // selected), or nothing when the page has no items, and clicks "搜索".
    SearchOutcome SearchKeyword(int choice);
    // Clears the keyword and clicks a node of the category tree's top level (choice modulo
    // their count; successive choices pick different nodes).
    SearchOutcome SelectCategory(int choice);
    // Clicks "搜索" on the criteria that the window shows, as they are.
    SearchOutcome SearchAgain();
    // Clicks the page's link with this text ("下一页", "上一页").
    SearchOutcome FollowPagerLink(const QString &text);

    // The window's warnings come here (its warning presenter shows none): a warning ends the
    // wait of the search under way.
    void WarningShown(const QString &text);

private:
    SearchOutcome TimeSearch(const std::function<bool()> &click);
    SearchOutcome WaitForResultsPage();
    void StartOver();
    QString PageState();
    void TypeKeyword(const QString &keyword);
    QString KeywordFromPage(int choice);

    int m_boundMs;
    QLineEdit *m_keyword;
    QPushButton *m_searchButton;
    QTreeWidget *m_categories;
    QWebEngineView *m_browser;
    ResultsPageWatch *m_watch;
    QElapsedTimer m_clock;
    bool m_shown = false;
    int m_itemRows = 0;
    double m_shownAtMs = 0;
    // Since the click: whether the window went busy (its caption says it searches), and the
    // first warning it showed.
    bool m_searchStarted = false;
    bool m_warned = false;
    QString m_warning;
};

} // namespace velmora
