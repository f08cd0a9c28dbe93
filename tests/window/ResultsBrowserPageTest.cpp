#include "WebTestSupport.h"
#include "window/BrowserInputFilter.h"
#include "window/ResultsBrowserPage.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <memory>

using namespace WebTestSupport;

namespace {

const QString kScrolled = QStringLiteral("window.scrollY > 0");

} // namespace

// The browser page's navigation rules and the input filter, in the real engine.
class ResultsBrowserPageTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }

private slots:
    void init();
    void cleanup();
    void clickedLinksAreDecidedAndNeverNavigateThePage_data();
    void clickedLinksAreDecidedAndNeverNavigateThePage();
    void pageMadeNavigationsAreRefusedUnasked();
    void keysAndRightClicksAreDroppedWhileLeftClicksAndTheWheelPass();

private:
    void Show(const QString &body);
    void ClickElement(const QString &elementExpression, Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<QWebEngineView> m_view;
    ResultsBrowserPage *m_page = nullptr;
    QStringList m_decided;
    QList<QUrl> m_opened;
    bool m_letGoOn = true;
};

void ResultsBrowserPageTest::init()
{
    m_decided.clear();
    m_opened.clear();
    m_letGoOn = true;
    m_view = std::make_unique<QWebEngineView>();
    m_page = new ResultsBrowserPage(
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

void ResultsBrowserPageTest::cleanup()
{
    m_view.reset();
}

void ResultsBrowserPageTest::Show(const QString &body)
{
    QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
    m_view->setHtml(body, QUrl("http://localhost/"));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(WaitForFirstPaint(m_page));
}

void ResultsBrowserPageTest::ClickElement(const QString &elementExpression, Qt::MouseButton button)
{
    const QPoint centre = ElementCentre(m_page, elementExpression);
    QVERIFY2(centre.x() >= 0, qPrintable(elementExpression));
    QTest::mouseClick(m_view->focusProxy(), button, {}, centre);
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
    Show("<body><p id=marker>results</p>" + link + "</body>");
    QVERIFY(m_decided.isEmpty()); // the page's own document went through unasked
    const QUrl shown = m_page->url();

    ClickElement("document.querySelector('a')");
    QTRY_COMPARE(m_decided, QStringList{expectedAddress});
    QTest::qWait(200);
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
    Show(R"(<head><meta http-equiv="refresh" content="0; url=http://next/"></head>)"
         R"(<body><p id=marker>results</p><iframe src="http://back/"></iframe></body>)");
    QTest::qWait(1000);
    QVERIFY2(m_decided.isEmpty(), qPrintable(m_decided.join(' ')));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(RunScript(m_page, "document.getElementById('marker').textContent").toString(),
             QString("results"));
}

void ResultsBrowserPageTest::keysAndRightClicksAreDroppedWhileLeftClicksAndTheWheelPass()
{
    Show(R"(<body><a id=top href="http://velmora-seller/?nick=a">seller</a>)"
         R"(<div style="height: 5000px"></div><p>end</p></body>)");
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
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QApplication::activePopupWidget()->close();

    BrowserInputFilter filter(m_view.get());
    qApp->installEventFilter(&filter);
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Space}) {
        QTest::keyClick(m_view->focusProxy(), key);
    }
    QTest::mouseClick(m_view->focusProxy(), Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseDClick(m_view->focusProxy(), Qt::RightButton, {}, QPoint(300, 300));
    QTest::qWait(500);
    QCOMPARE(ScrollTop(m_page), 0);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    SaveScreenshot(m_view.get(), "results-browser-page-input");

    ClickElement("document.getElementById('top')");
    QTRY_COMPARE(m_decided, QStringList{"http://velmora-seller/?nick=a"});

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

QTEST_MAIN(ResultsBrowserPageTest)
#include "ResultsBrowserPageTest.moc"
