#include "bench/soak/SearchDriver.h"

#include "bench/floor/ResultsPageWatch.h"
#include "tests/window/WebTestSupport.h"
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
}

SearchDriver::~SearchDriver()
{
    delete m_watch;
}

SearchOutcome SearchDriver::WaitForFirstPage()
{
    // The watch has been on since the driver was made; nothing is marked, as no document of
    // the window may have loaded yet.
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
    m_shown = false;
    m_watch->Rearm();
    const double clickedAtMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    if (!click()) {
        return {};
    }
    SearchOutcome outcome = WaitForResultsPage();
    outcome.clickToPaintMs = m_shownAtMs - clickedAtMs;
    return outcome;
}

SearchOutcome SearchDriver::WaitForResultsPage()
{
    const bool shown = WebTestSupport::WaitUntil([this] { return m_shown; }, m_boundMs);
    if (!shown) {
        // A search that never ended keeps the window busy: let it end before the next one.
        WebTestSupport::WaitUntil([this] { return m_searchButton->isEnabled(); }, m_boundMs);
        return {};
    }
    return {true, 0, m_itemRows};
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
