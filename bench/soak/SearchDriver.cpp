#include "bench/soak/SearchDriver.h"

#include "bench/floor/ResultsPageWatch.h"
#include "controller/SearchConstants.h"
#include "harness/WebTestSupport.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

#include <algorithm>

namespace velmora {

namespace {

// Set in the application's script world of a document that has been seen, so that the wait
// after a click counts only the document that the click brings.
constexpr auto kSeenMark = "window.velmoraSoakSeen";

QString SearchButtonText()
{
    return QString::fromUtf8("搜索");
}

} // namespace

QString Describe(const SearchOutcome &outcome)
{
    switch (outcome.failure) {
    case SearchFailure::None:
        return QStringLiteral("showed its results page");
    case SearchFailure::ClickNotMade:
        return QStringLiteral("the click could not be made");
    case SearchFailure::NotStarted:
        return QStringLiteral("the click was made, and the window started no search");
    case SearchFailure::NoPage:
        return QStringLiteral(
                       "the window searched, and showed no results page within its bound (%1)")
                .arg(outcome.detail);
    case SearchFailure::WarningShown:
        return QStringLiteral("the window showed the warning \"%1\"").arg(outcome.warning);
    }
    return {};
}

SearchDriver::SearchDriver(MainWindow &window, int boundMs)
    : m_boundMs(boundMs)
    , m_keyword(window.findChild<QLineEdit *>(QStringLiteral("Edit1")))
    , m_searchButton(window.findChild<QPushButton *>(QStringLiteral("Button1")))
    , m_categories(window.findChild<QTreeWidget *>(QStringLiteral("TreeView1")))
    , m_browser(window.findChild<QWebEngineView *>(QStringLiteral("WebBrowser1")))
{
    if (!m_keyword || !m_searchButton || !m_categories || !m_browser
        || m_searchButton->text() != SearchButtonText()) {
        qFatal("velmora_soak: the window lacks the controls it drives");
    }
    m_clock.start();
    m_watch = new ResultsPageWatch(
            m_browser->page(),
            [this](int itemRows) {
                m_shown = true;
                m_itemRows = itemRows;
                m_shownAtMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            },
            QStringLiteral("!%1").arg(QString::fromLatin1(kSeenMark)));
    // The logic puts the busy caption up when it starts a search, and nowhere else.
    const QString searchingCaption = QString::fromUtf8(
            kSearchingCaption.data(), static_cast<qsizetype>(kSearchingCaption.size()));
    QObject::connect(&window,
                     &QWidget::windowTitleChanged,
                     m_watch,
                     [this, searchingCaption](const QString &title) {
                         if (title == searchingCaption) {
                             m_searchStarted = true;
                         }
                     });
}

SearchDriver::~SearchDriver()
{
    delete m_watch;
}

SearchOutcome SearchDriver::WaitForFirstPage()
{
    // The watch has been on since the driver was made; nothing is marked, as no document of
    // the window may have loaded yet. The start-up search started with the window.
    m_searchStarted = true;
    SearchOutcome outcome = WaitForResultsPage();
    outcome.clickToPaintMs = m_shownAtMs;
    return outcome;
}

SearchOutcome SearchDriver::SearchKeyword(int choice)
{
    TypeKeyword(KeywordFromPage(choice));
    return TimeSearch([this] {
        QTest::mouseClick(m_searchButton, Qt::LeftButton);
        return true;
    });
}

SearchOutcome SearchDriver::SearchAgain()
{
    return TimeSearch([this] {
        QTest::mouseClick(m_searchButton, Qt::LeftButton);
        return true;
    });
}

SearchOutcome SearchDriver::SelectCategory(int choice)
{
    TypeKeyword(QString());
    const int count = m_categories->topLevelItemCount();
    QTreeWidgetItem *node = count > 0 ? m_categories->topLevelItem(choice % count) : nullptr;
    return TimeSearch([this, node] {
        if (!node) {
            return false;
        }
        m_categories->scrollToItem(node);
        QTest::mouseClick(m_categories->viewport(),
                          Qt::LeftButton,
                          {},
                          m_categories->visualItemRect(node).center());
        return true;
    });
}

SearchOutcome SearchDriver::FollowPagerLink(const QString &text)
{
    return TimeSearch([this, text] {
        // Scrolls the link into view first; the click is a real one, as a script's is not.
        const QPoint centre = WebTestSupport::ElementCentre(m_browser->page(),
                                                            WebTestSupport::LinkWithText(text));
        if (centre.x() < 0) {
            return false;
        }
        QTest::mouseClick(m_browser->focusProxy(), Qt::LeftButton, {}, centre);
        return true;
    });
}

SearchOutcome SearchDriver::TimeSearch(const std::function<bool()> &click)
{
    // The page shown now must not count as the search's page: marked first, and only then the
    // watch starts over and the clock starts.
    WebTestSupport::RunScript(m_browser->page(), QStringLiteral("%1 = true").arg(kSeenMark));
    StartOver();
    const double clickedAtMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    if (!click()) {
        SearchOutcome outcome;
        outcome.failure = SearchFailure::ClickNotMade;
        return outcome;
    }
    SearchOutcome outcome = WaitForResultsPage();
    outcome.clickToPaintMs = m_shownAtMs - clickedAtMs;
    return outcome;
}

void SearchDriver::StartOver()
{
    m_shown = false;
    m_searchStarted = false;
    m_warned = false;
    m_warning.clear();
    m_watch->Rearm();
}

void SearchDriver::WarningShown(const QString &text)
{
    if (!m_warned) {
        m_warned = true;
        m_warning = text;
    }
}

SearchOutcome SearchDriver::WaitForResultsPage()
{
    WebTestSupport::WaitUntil([this] { return m_shown || m_warned; }, m_boundMs);
    SearchOutcome outcome;
    if (m_shown) {
        outcome.shown = true;
        outcome.itemRows = m_itemRows;
        return outcome;
    }
    if (m_warned) {
        outcome.failure = SearchFailure::WarningShown;
        outcome.warning = m_warning;
        return outcome;
    }
    outcome.failure = m_searchStarted ? SearchFailure::NoPage : SearchFailure::NotStarted;
    if (outcome.failure == SearchFailure::NoPage) {
        outcome.detail = QStringLiteral("%1; the page: %2")
                                 .arg(m_searchButton->isEnabled()
                                              ? QStringLiteral("the search had ended")
                                              : QStringLiteral("the search had not ended"),
                                      PageState());
    }
    // A search that never ended keeps the window busy: let it end before the next one.
    WebTestSupport::WaitUntil([this] { return m_searchButton->isEnabled(); }, m_boundMs);
    return outcome;
}

QString SearchDriver::PageState()
{
    // What the watch asks about, told in full.
    const QString script =
            QStringLiteral(
                    "JSON.stringify({state: document.readyState,"
                    " results: document.querySelector('a[href=\"http://next/\"]') !== null,"
                    " seen: !!%1,"
                    " painted: performance.getEntriesByName('first-contentful-paint').length > 0,"
                    " rows: document.querySelectorAll('div.mydiv').length,"
                    " picturesLoading: Array.from(document.images).filter(i => "
                    "!i.complete).length})")
                    .arg(QString::fromLatin1(kSeenMark));
    const QVariant state = WebTestSupport::RunScript(m_browser->page(), script);
    return state.isValid() ? state.toString() : QStringLiteral("no answer");
}

void SearchDriver::TypeKeyword(const QString &keyword)
{
    // Chinese comes in through an input method, which commits the text as a whole; the text
    // typed replaces what the box held.
    m_keyword->setFocus(Qt::OtherFocusReason);
    m_keyword->selectAll();
    QTest::keyClick(m_keyword, Qt::Key_Backspace);
    if (!keyword.isEmpty()) {
        QInputMethodEvent typed;
        typed.setCommitString(keyword);
        QApplication::sendEvent(m_keyword, &typed);
    }
}

QString SearchDriver::KeywordFromPage(int choice)
{
    // An item title is "promotion brand attribute+kind style quality code": one of its first
    // three words finds that item and others like it.
    const QString script =
            QStringLiteral("(function() {"
                           " const titles = document.querySelectorAll('div.mydiv a[title]');"
                           " return titles.length ? titles[%1 % titles.length].title : '';"
                           " })()")
                    .arg(choice);
    const QStringList words = WebTestSupport::RunScript(m_browser->page(), script)
                                      .toString()
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {};
    }
    return words.at(choice % std::min<qsizetype>(words.size(), 3));
}

} // namespace velmora
