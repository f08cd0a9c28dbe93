#include "ResultsBrowserPageTest.h"

#include "harness/TemporaryFile.h"
#include "harness/WebTestSupport.h"
#include "sandbox/Catalogue.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/ThrowAwayAuthority.h"
#include "window/BrowserInputFilter.h"
#include "window/MemoryDocumentLoader.h"
#include "window/ResultsBrowserPage.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

namespace velmora {

using namespace WebTestSupport;

// The page under test, which also records every navigation that the engine puts to it.
class RecordingResultsPage : public ResultsBrowserPage
{
public:
    using ResultsBrowserPage::ResultsBrowserPage;

    QStringList asked;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        asked << url.toString(QUrl::FullyEncoded);
        return ResultsBrowserPage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

namespace {

const QString kScrolled = QStringLiteral("window.scrollY > 0");
const QString kMarkerShown = QStringLiteral("document.getElementById('marker') !== null");

// A results-like page: a raw text element whose text the parser keeps exactly as written, and
// the centred division with the pager's division that our style rule moves below the items. The
// padding goes into a comment, which costs the engine no layout.
QByteArray PageAround(const QByteArray &rawText, const QByteArray &padding = {})
{
    return "<style>p { margin: 2px; }</style> <body bgcolor=\"#FaFFF5\" leftMargin=0 "
           "topMargin=10><div align=\"center\"><p id=marker>results</p><!--"
            + padding + "--><script type=\"text/plain\" id=\"raw\">" + rawText
            + "</script><DIV align=\"center\" id=\"pager\"><a href=\"http://next/\">next</a></DIV>"
              "</div></body>";
}

// Characters that an escaping or decoding fault would change: quotes, backslashes, line and
// paragraph separators, template syntax, markup and entities (kept as written in raw text),
// a character outside the basic plane, and carriage returns (which the parser turns into line
// feeds).
const QByteArray kTrickyText = "' \" \\ \\' \xE2\x80\xA8 \xE2\x80\xA9 `${x}` </div> &amp; "
                               "\xF0\x9F\x98\x80 \r\n end";
const QString kTrickyTextShown = QString::fromUtf8("' \" \\ \\' \u2028 \u2029 `${x}` </div> "
                                                   "&amp; \U0001F600 \n end");

// The most padding (unreserved characters) that leaves the page short enough to go as a data
// address.
qsizetype LargestPaddingAsDataAddress(const QByteArray &rawText)
{
    return MemoryDocumentLoader::kMaxDataAddress
            - MemoryDocumentLoader::DataAddressLength(PageAround(rawText));
}

} // namespace

ResultsBrowserPageTest::ResultsBrowserPageTest() = default;
ResultsBrowserPageTest::~ResultsBrowserPageTest() = default;

void ResultsBrowserPageTest::initTestCase()
{
    m_view = std::make_unique<QWebEngineView>();
    m_page = new RecordingResultsPage(
            [this](const QUrl &url) {
                m_decided << url.toString(QUrl::FullyEncoded);
                return m_letGoOn;
            },
            [this](const QUrl &url) { m_opened << url; },
            m_view.get());
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_view->setPage(m_page);
    m_view->resize(700, 500);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void ResultsBrowserPageTest::cleanupTestCase()
{
    m_view.reset();
}

void ResultsBrowserPageTest::init()
{
    m_decided.clear();
    m_opened.clear();
    m_page->asked.clear();
    m_letGoOn = true;
}

void ResultsBrowserPageTest::Show(const QByteArray &html)
{
    // The page has a document to mark once it has shown one.
    QVERIFY(m_page->url().isEmpty() || MarkDocument(m_page));
    m_page->ShowHtml(html);
    QVERIFY(WaitForNewDocument(m_page, kMarkerShown, true));
    QVERIFY(WaitForFirstPaint(m_page));
    m_page->asked.clear();
}

void ResultsBrowserPageTest::ClickElement(const QString &elementExpression)
{
    const QPoint centre = ElementCentre(m_page, elementExpression);
    QVERIFY2(centre.x() >= 0, qPrintable(elementExpression));
    QTest::mouseClick(m_view->focusProxy(), Qt::LeftButton, {}, centre);
}

void ResultsBrowserPageTest::clickedLinksAreDecidedAndNeverNavigateThePage_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("letGoOn");
    QTest::addColumn<QString>("expectedAddress");
    QTest::addColumn<bool>("opened");

    const QString seller = "http://velmora-seller/?nick=%E5%BC%A0%20a%2Fb%26c%3Fd%23e%25f";
    QTest::newRow("seller link, cancelled")
            << QString(R"(<a href="%1">seller</a>)").arg(seller) << false << seller << false;
    QTest::newRow("item link in a new window, let go on")
            << R"(<a target="_blank" href="https://item.example/i?id=1&amp;x=%E5%BC%A0">item</a>)"
            << true << "https://item.example/i?id=1&x=%E5%BC%A0" << true;
    QTest::newRow("item link in a new window, cancelled")
            << R"(<a target="_blank" href="http://item.example/i">item</a>)" << false
            << "http://item.example/i" << false;
    QTest::newRow("link in the page, let go on") << R"(<a href="http://item.example/p">item</a>)"
                                                 << true << "http://item.example/p" << true;
    // The opener, not the page, refuses what is not a web address.
    QTest::newRow("not a web address, let go on")
            << R"(<a target="_blank" href="ftp://files.example/x">file</a>)" << true
            << "ftp://files.example/x" << true;
}

void ResultsBrowserPageTest::clickedLinksAreDecidedAndNeverNavigateThePage()
{
    QFETCH(QString, link);
    QFETCH(bool, letGoOn);
    QFETCH(QString, expectedAddress);
    QFETCH(bool, opened);

    m_letGoOn = letGoOn;
    Show(("<body><p id=marker>results</p>" + link + "</body>").toUtf8());
    QVERIFY(m_decided.isEmpty()); // the page's own document went through unasked
    const QUrl shown = m_page->url();
    QCOMPARE(shown, ResultsBrowserPage::BaseUrl());

    ClickElement("document.querySelector('a')");
    // The page hands an address on in the same step in which it is decided.
    QVERIFY(WaitUntil([&] { return m_decided == QStringList{expectedAddress}; }));
    QCOMPARE(m_opened.size(), opened ? 1 : 0);
    if (opened) {
        QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded), expectedAddress);
    }
    QCOMPARE(m_page->url(), shown);
    QCOMPARE(RunScript(m_page, "document.getElementById('marker').textContent").toString(),
             QString("results"));
}

void ResultsBrowserPageTest::pageMadeNavigationsAreRefusedUnasked()
{
    QVERIFY(MarkDocument(m_page));
    m_page->ShowHtml(
            R"(<head><meta http-equiv="refresh" content="0; url=http://next/"></head>)"
            R"(<body><p id=marker>results</p><iframe src="http://back/"></iframe></body>)");
    // Both attempts reach the page, which refuses them.
    QVERIFY(WaitUntil([&] {
        return m_page->asked.contains("http://next/") && m_page->asked.contains("http://back/");
    }));
    QVERIFY2(m_decided.isEmpty(), qPrintable(m_decided.join(' ')));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(WaitForNewDocument(m_page, kMarkerShown, true));
    QCOMPARE(m_page->url(), ResultsBrowserPage::BaseUrl());
}

// Each document the program shows is an entry of the page's history, and blank pages too; a move
// back reaches the page, which refuses it without asking: the document shown stays.
void ResultsBrowserPageTest::historyMovesAreRefusedUnasked()
{
    const auto marker = [this] {
        return RunScript(m_page, "document.getElementById('marker').textContent").toString();
    };
    Show("<body><p id=marker>first</p></body>");
    const int entries = m_page->history()->count();
    Show("<body><p id=marker>second</p></body>");
    QCOMPARE(m_page->history()->count(), entries + 1);
    QVERIFY(m_page->history()->canGoBack());
    const QUrl second = m_page->url();

    m_page->triggerAction(QWebEnginePage::Back);
    QVERIFY(WaitUntil([&] { return !m_page->asked.isEmpty(); }));
    QCOMPARE(m_page->asked.size(), 1);
    QCOMPARE(marker(), QString("second"));
    QCOMPARE(m_page->url(), second);

    m_page->ShowBlank();
    QVERIFY(WaitUntil([&] {
        return m_page->url() == QUrl("about:blank") && m_page->history()->count() == entries + 2;
    }));
    m_page->asked.clear();
    m_page->triggerAction(QWebEnginePage::Back);
    QVERIFY(WaitUntil([&] { return !m_page->asked.isEmpty(); }));
    QCOMPARE(m_page->asked.size(), 1);
    QCOMPARE(m_page->url(), QUrl("about:blank"));
    QVERIFY(m_decided.isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void ResultsBrowserPageTest::keysAndRightClicksAreDroppedWhileLeftClicksAndTheWheelPass()
{
    Show(R"(<body><a id=top href="http://velmora-seller/?nick=a">seller</a>)"
         R"(<p id=marker>results</p><div style="height: 5000px"></div><p>end</p></body>)");
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QWidget *inner = m_view->focusProxy();
    inner->setFocus();

    // Without the filter the keys scroll the page and the right button opens a menu.
    QTest::keyClick(inner, Qt::Key_End);
    QVERIFY(WaitForScriptValue(m_page, kScrolled, true));
    RunScript(m_page, "window.scrollTo(0, 0)");
    QVERIFY(WaitForScriptValue(m_page, kScrolled, false));
    QTest::mouseClick(inner, Qt::RightButton, {}, QPoint(300, 300));
    QVERIFY(WaitUntil(
            [&] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }));
    QApplication::activePopupWidget()->close();

    BrowserInputFilter filter(m_view.get());
    qApp->installEventFilter(&filter);
    ReceivedEvents received(m_view->focusProxy());
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Space}) {
        QTest::keyClick(m_view->focusProxy(), key);
    }
    QTest::mouseClick(m_view->focusProxy(), Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseDClick(m_view->focusProxy(), Qt::RightButton, {}, QPoint(300, 300));
    for (const QEvent::Type type : {QEvent::KeyPress,
                                    QEvent::KeyRelease,
                                    QEvent::MouseButtonPress,
                                    QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick,
                                    QEvent::ContextMenu}) {
        QVERIFY2(received.Count(type) == 0, qPrintable(QString::number(type)));
    }

    // The page takes input in order: once the click has been decided, nothing before it
    // scrolled the page or opened a menu.
    ClickElement("document.getElementById('top')");
    QVERIFY(WaitUntil([&] { return m_decided == QStringList{"http://velmora-seller/?nick=a"}; }));
    QCOMPARE(ScrollTop(m_page), 0);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    SaveScreenshot(m_view.get(), "results-browser-page-input");

    const QPoint middle(300, 300);
    QWheelEvent wheel(middle,
                      m_view->focusProxy()->mapToGlobal(middle),
                      {},
                      QPoint(0, -360),
                      Qt::NoButton,
                      {},
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(m_view->focusProxy(), &wheel);
    QVERIFY(WaitForScriptValue(m_page, kScrolled, true));
    qApp->removeEventFilter(&filter);
}

void ResultsBrowserPageTest::pagesOfAnySizeArriveWholeUnderTheBaseAddress_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("rawText");

    QTest::newRow("small") << PageAround(kTrickyText) << kTrickyTextShown;
    // Bytes that are no UTF-8 become replacement characters, as the engine decodes any page.
    QTest::newRow("not UTF-8") << PageAround("a\xFF"
                                             "b\xE5\xBC"
                                             "c")
                               << QString::fromUtf8("a\uFFFDb\uFFFDc");
    const qsizetype padding = LargestPaddingAsDataAddress(kTrickyText);
    QVERIFY(MemoryDocumentLoader::DataAddressLength(
                    PageAround(kTrickyText, QByteArray(padding + 1, 'a')))
            == MemoryDocumentLoader::kMaxDataAddress + 1);
    QTest::newRow("largest as a data address")
            << PageAround(kTrickyText, QByteArray(padding, 'a')) << kTrickyTextShown;
    QTest::newRow("one byte more")
            << PageAround(kTrickyText, QByteArray(padding + 1, 'a')) << kTrickyTextShown;

    // Over 3 MiB of three-byte characters, the first starting at a multiple of three bytes into
    // the page: no multiple of a power of two past it falls between two of them, so the text is
    // split inside a character wherever it is cut into pieces of such a size.
    const QByteArray filler = QByteArray("\xE5\xBC\xA0").repeated(1200 * 1024);
    const qsizetype start = PageAround("@").indexOf('@');
    const QByteArray align((3 - start % 3) % 3, '.');
    QTest::newRow("several pieces") << PageAround(align + filler + kTrickyText)
                                    << QString::fromLatin1(align)
                    + QString(u'\u5F20').repeated(1200 * 1024) + kTrickyTextShown;
}

void ResultsBrowserPageTest::pagesOfAnySizeArriveWholeUnderTheBaseAddress()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, rawText);

    Show(html);
    QCOMPARE(RunScript(m_page, "document.getElementById('raw').textContent").toString(), rawText);
    QCOMPARE(RunScript(m_page, "document.URL").toString(),
             ResultsBrowserPage::BaseUrl().toString());
    QCOMPARE(m_page->url(), ResultsBrowserPage::BaseUrl());
    // As loaded directly: no doctype, so the quirks mode, and the body's own attributes.
    QCOMPARE(RunScript(m_page, "document.compatMode").toString(), QString("BackCompat"));
    QCOMPARE(RunScript(m_page, "document.body.getAttribute('bgcolor')").toString(),
             QString("#FaFFF5"));
    QCOMPARE(RunScript(m_page, "document.querySelectorAll('p, a, script').length"), QVariant(3));
    // Our one style rule, and nothing else of ours in the document.
    QCOMPARE(RunScript(m_page, "getComputedStyle(document.getElementById('pager')).clear")
                     .toString(),
             QString("both"));
    QCOMPARE(RunScript(m_page, "document.querySelectorAll('style').length"), QVariant(2));
    QCOMPARE(RunScript(m_page, "document.documentElement.attributes.length"), QVariant(0));
    QVERIFY(m_decided.isEmpty());
}

void ResultsBrowserPageTest::picturesLoadOverHttpAndOverHttpsFromATrustedAuthority_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("trust");
    QTest::addColumn<bool>("shown");

    QTest::newRow("http") << false << "" << true;
    QTest::newRow("https, the sandbox's authority") << true << "sandbox" << true;
    QTest::newRow("https, no extra authority") << true << "" << false;
    QTest::newRow("https, another run's authority") << true << "other" << false;
}

// A picture of the sandbox over http shows. Over https, the sandbox's authority unknown to the
// engine, the page shows its picture only with that authority as the deployment's extra one.
// Each row has a sandbox, so an authority and a certificate, of its own.
void ResultsBrowserPageTest::picturesLoadOverHttpAndOverHttpsFromATrustedAuthority()
{
    QFETCH(bool, https);
    QFETCH(QString, trust);
    QFETCH(bool, shown);

    const TemporaryFile caFile;
    SandboxOptions options;
    options.logRequests = false;
    options.https = https;
    options.caFile = https ? caFile.Path() : std::string();
    const SandboxServer sandbox(options);
    const TemporaryFile otherRun(ThrowAwayAuthority().CertificatePem());
    m_page->TrustExtraAuthority(trust == "sandbox"         ? caFile.Path()
                                        : trust == "other" ? otherRun.Path()
                                                           : std::string());

    const std::string picture = sandbox.SiteRoot() + "pic/"
            + std::to_string(Catalogue().Items().front().iid) + ".jpg_160x160.jpg";
    QVERIFY(picture.starts_with(https ? "https://127.0.0.1:" : "http://127.0.0.1:"));
    Show(QByteArray("<body><p id=marker>results</p><img id=picture src=\"") + picture.c_str()
         + "\"></body>");
    QVERIFY(WaitForScriptValue(m_page, "document.getElementById('picture').complete", true));
    QCOMPARE(RunScript(m_page, "document.getElementById('picture').naturalWidth").toInt(),
             shown ? 160 : 0);
    bool fetched = false;
    for (const RecordedRequest &request : sandbox.Requests()) {
        fetched = fetched || request.path.starts_with("/pic/");
    }
    QCOMPARE(fetched, shown);
    m_page->TrustExtraAuthority({});
}

} // namespace velmora
