#include "MessageBoxWatcher.h"
#include "WebTestSupport.h"
#include "sandbox/SandboxServer.h"
#include "window/ApplicationLook.h"
#include "window/BadgeImages.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <thread>

using namespace WebTestSupport;

namespace {

const QString kIdleCaptionStart = QStringLiteral("VelmoraV7.2 （购物交流群：");
const QString kBusyCaption = QStringLiteral("正在搜索商品,请稍等......");
const QString kItemBlocks = QStringLiteral("document.querySelectorAll('.mydiv').length");
const QString kFirstTitle = QStringLiteral("document.querySelector('.mydiv a[title]').title");
const QString kPicturesLoaded =
        QStringLiteral("Array.from(document.querySelectorAll('.mydiv a img'))"
                       ".every(p => p.complete && p.naturalWidth > 0)");
// Both page links lie whole (one line box each) below the last row of item blocks.
const QString kPagerBelowItems = QStringLiteral(
        "(() => { const blocks = document.querySelectorAll('.mydiv');"
        " const bottom = blocks[blocks.length - 1].getBoundingClientRect().bottom;"
        " const links = document.querySelectorAll('a[href=\"http://back/\"], "
        "a[href=\"http://next/\"]');"
        " return links.length == 2 && Array.from(links).every(a => a.getClientRects().length == 1"
        " && a.getBoundingClientRect().top >= bottom); })()");

// The text as a script string literal.
QString Quoted(const QString &text)
{
    QString quoted = text;
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + quoted + '\'';
}

QString LinkWithText(const QString &text)
{
    return QStringLiteral("Array.from(document.querySelectorAll('a'))"
                          ".find(a => a.textContent === %1)")
            .arg(Quoted(text));
}

} // namespace

// The whole program in one process: the window with its logic against an in-process sandbox
// marketplace, driven like a user through the real browser engine.
class MainWindowTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }

private slots:
    void initTestCase();
    void cleanup();
    void startUpShowsTheFetchedTreeAndAFirstPageThatPagesBothWays();
    void sellerLinksOpenTheShopsAffiliateLink_data();
    void sellerLinksOpenTheShopsAffiliateLink();
    void keysInTheBrowserAreDroppedWhileLeftClicksFollowLinks();
    void enterSearchesAndTheControlsAreDisabledDuringARun();
    void closingDuringASearchEndsPromptly();
    void withoutAConfigurationServerTheDesignTimeTreeShowsAndOneFailureBox();
    void completionsPostedFromAWorkerRunOnTheMainThread();
    void warningsAfterTheWindowClosedShowNoBox();
    void badgeImagesShowTheirLevels();
    void tabVisitsTheControlsInTheirDesignedOrder();

private:
    void StartSandbox(SandboxOptions options = {});
    Deployment SandboxDeployment() const;
    void OpenWindow(const Deployment &deployment);
    void WaitUntilIdleWithItems(int blocks);
    void ClickPagerAndWaitForPage(const char *linkText, int pageNo);
    void ClickInBrowser(const QString &elementExpression, Qt::MouseButton button = Qt::LeftButton);
    int RequestsFor(const std::string &method) const;

    QString Caption() const { return m_window->windowTitle(); }

    template <typename T>
    T *Control(const char *name) const;

    QWebEngineView *Browser() const { return Control<QWebEngineView>("WebBrowser1"); }

    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<MainWindow> m_window;
    QList<QUrl> m_opened;
};

void MainWindowTest::initTestCase()
{
    ApplicationLook::Apply(*qApp);
}

void MainWindowTest::cleanup()
{
    m_window.reset();
    m_sandbox.reset();
    m_opened.clear();
}

void MainWindowTest::StartSandbox(SandboxOptions options)
{
    m_sandbox = std::make_unique<SandboxServer>(std::move(options));
}

Deployment MainWindowTest::SandboxDeployment() const
{
    return Deployment{m_sandbox->SiteRoot(),
                      m_sandbox->ConfigPath(),
                      "velmorapub",
                      "80726415",
                      "http://publisher.example/",
                      m_sandbox->RankImageBase()};
}

void MainWindowTest::OpenWindow(const Deployment &deployment)
{
    m_window = std::make_unique<MainWindow>(deployment, UrlOpener([this](const QUrl &url) {
                                                m_opened << url;
                                                return true;
                                            }));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

template <typename T>
T *MainWindowTest::Control(const char *name) const
{
    T *control = m_window->findChild<T *>(QString::fromLatin1(name));
    if (!control) {
        qFatal("no control %s", name);
    }
    return control;
}

void MainWindowTest::WaitUntilIdleWithItems(int blocks)
{
    QTRY_VERIFY_WITH_TIMEOUT(Caption().startsWith(kIdleCaptionStart), 15000);
    QVERIFY(WaitForScriptValue(Browser()->page(), kItemBlocks, blocks));
    QVERIFY(WaitForFirstPaint(Browser()->page()));
}

void MainWindowTest::ClickPagerAndWaitForPage(const char *linkText, int pageNo)
{
    m_sandbox->ClearRequests();
    ClickInBrowser(LinkWithText(QString::fromUtf8(linkText)));
    const auto answered = [this, pageNo] {
        for (const RecordedRequest &request : m_sandbox->Requests()) {
            const auto page = request.params.find("page_no");
            if (request.method == "taobao.taobaoke.items.get" && request.status != 0
                && page != request.params.end() && page->second == std::to_string(pageNo)) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), 15000);
    WaitUntilIdleWithItems(40);
}

void MainWindowTest::ClickInBrowser(const QString &elementExpression, Qt::MouseButton button)
{
    const QPoint centre = ElementCentre(Browser()->page(), elementExpression);
    QVERIFY2(centre.x() >= 0, qPrintable(elementExpression));
    QTest::mouseClick(Browser()->focusProxy(), button, {}, centre);
}

int MainWindowTest::RequestsFor(const std::string &method) const
{
    int count = 0;
    for (const RecordedRequest &request : m_sandbox->Requests()) {
        count += request.method == method ? 1 : 0;
    }
    return count;
}

void MainWindowTest::startUpShowsTheFetchedTreeAndAFirstPageThatPagesBothWays()
{
    StartSandbox();
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);
    QVERIFY(WaitForScriptValue(Browser()->page(), kPicturesLoaded, true));
    SaveScreenshot(m_window.get(), "start-up");
    QCOMPARE(RunScript(Browser()->page(), kPagerBelowItems), QVariant(true));

    QCOMPARE(Caption(), kIdleCaptionStart + "80726415）");
    auto *tree = Control<QTreeWidget>("TreeView1");
    QVERIFY(tree->topLevelItemCount() > 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("所有类目"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QTreeWidgetItem *category = tree->topLevelItem(1);
    QCOMPARE(category->childCount(), 1); // the placeholder that makes it expandable
    QCOMPARE(category->child(0)->text(0), QString());
    auto *name = Control<QLineEdit>("Edit2");
    QCOMPARE(name->text(), QString("所有类目"));
    QVERIFY(name->isReadOnly());
    QCOMPARE(name->alignment(), Qt::AlignCenter);
    for (const auto &[list, selected] : {std::pair{"ComboBoxEx1", 0}, {"ComboBoxEx2", 19}}) {
        auto *credit = Control<QComboBox>(list);
        QCOMPARE(credit->count(), BadgeImages::kCount);
        QCOMPARE(credit->currentIndex(), selected);
        QCOMPARE(credit->iconSize(), BadgeImages::kSize);
    }
    QCOMPARE(Control<QComboBox>("ComboBox3")->count(), 63);
    QCOMPARE(Control<QComboBox>("ComboBox2")->count(), 6);
    QCOMPARE(m_window->size(), QSize(945, 681));
    QCOMPARE(Control<QTreeWidget>("TreeView1")->height(), 627);
    QCOMPARE(Browser()->size(), QSize(699, 596));

    // The first expansion loads the sub-categories, once.
    const int categoryRequests = RequestsFor("taobao.itemcats.get");
    category->setExpanded(true);
    QTRY_VERIFY(category->childCount() > 0 && !category->child(0)->text(0).isEmpty());
    category->setExpanded(false);
    category->setExpanded(true);
    QCOMPARE(RequestsFor("taobao.itemcats.get"), categoryRequests + 1);

    const QString firstPageTitle = RunScript(Browser()->page(), kFirstTitle).toString();
    QVERIFY(!firstPageTitle.isEmpty());
    ClickPagerAndWaitForPage("下一页", 2);
    QVERIFY(WaitForScriptValue(
            Browser()->page(), kFirstTitle + " !== " + Quoted(firstPageTitle), true));
    SaveScreenshot(m_window.get(), "page-2");

    ClickPagerAndWaitForPage("上一页", 1);
    QVERIFY(WaitForScriptValue(Browser()->page(), kFirstTitle, firstPageTitle));
    QVERIFY(m_opened.isEmpty());
}

void MainWindowTest::sellerLinksOpenTheShopsAffiliateLink_data()
{
    QTest::addColumn<QString>("nick");
    QTest::newRow("Chinese") << QStringLiteral("张三");
    QTest::newRow("space and capitals") << QStringLiteral("Abc Shop");
    QTest::newRow("URL syntax") << QStringLiteral("a/b&c?d#e%f");
}

void MainWindowTest::sellerLinksOpenTheShopsAffiliateLink()
{
    QFETCH(QString, nick);
    SandboxOptions options;
    options.hostileSellers = true;
    StartSandbox(options);
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);
    m_sandbox->ClearRequests();

    ClickInBrowser(LinkWithText(nick));
    QTRY_COMPARE(m_opened.size(), 1);
    QVector<RecordedRequest> shopLookups;
    for (const RecordedRequest &request : m_sandbox->Requests()) {
        if (request.method == "taobao.shop.get") {
            shopLookups << request;
        }
    }
    QCOMPARE(shopLookups.size(), 1);
    QCOMPARE(QString::fromStdString(shopLookups.first().params.at("nick")), nick);
    QCOMPARE(m_opened.first().scheme(), QString("http"));
    QVERIFY(Caption().startsWith(kIdleCaptionStart)); // no search was started
    SaveScreenshot(m_window.get(), "seller-link");
}

void MainWindowTest::keysInTheBrowserAreDroppedWhileLeftClicksFollowLinks()
{
    StartSandbox();
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget *inner = Browser()->focusProxy();
    inner->setFocus();
    QTRY_VERIFY(inner->hasFocus());

    // Each of these would scroll the page if it reached it.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down}) {
        QTest::keyClick(Browser()->focusProxy(), key);
    }
    QTest::qWait(500);
    QCOMPARE(ScrollTop(Browser()->page()), 0);
    SaveScreenshot(m_window.get(), "browser-input");

    ClickPagerAndWaitForPage("下一页", 2);
    QCOMPARE(RequestsFor("taobao.taobaoke.items.get"), 1);
}

void MainWindowTest::enterSearchesAndTheControlsAreDisabledDuringARun()
{
    SandboxOptions options;
    StartSandbox(options);
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);
    SandboxFaults slow;
    slow.delayBeforeAnswer["taobao.taobaoke.items.get"] = std::chrono::milliseconds(1500);
    m_sandbox->SetFaults(slow);
    m_sandbox->ClearRequests();

    auto *keyword = Control<QLineEdit>("Edit1");
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    keyword->setFocus();
    keyword->setText(QStringLiteral("连衣裙"));
    QTest::keyClick(keyword, Qt::Key_Return);

    QTRY_COMPARE(Caption(), kBusyCaption);
    const char *disabled[] = {"Edit1",
                              "ComboBox2",
                              "ComboBox3",
                              "SpinEdit1",
                              "SpinEdit2",
                              "ComboBoxEx1",
                              "ComboBoxEx2",
                              "Button1",
                              "Button2",
                              "WebBrowser1"};
    for (const char *name : disabled) {
        QVERIFY2(!Control<QWidget>(name)->isEnabled(), name);
    }
    for (const char *name : {"TreeView1", "Edit2", "Label5"}) {
        QVERIFY2(Control<QWidget>(name)->isEnabled(), name);
    }
    SaveScreenshot(m_window.get(), "running");

    QTRY_VERIFY_WITH_TIMEOUT(Caption().startsWith(kIdleCaptionStart), 15000);
    for (const char *name : disabled) {
        QVERIFY2(Control<QWidget>(name)->isEnabled(), name);
    }
    QCOMPARE(m_window->focusWidget(), Control<QWidget>("TreeView1"));
    bool keywordSent = false;
    for (const RecordedRequest &request : m_sandbox->Requests()) {
        if (request.method == "taobao.taobaoke.items.get") {
            keywordSent =
                    request.params.count("keyword") && request.params.at("keyword") == "连衣裙";
        }
    }
    QVERIFY(keywordSent);

    // A button with the focus takes the Enter: here the keyword link, and no search starts.
    m_sandbox->ClearRequests();
    auto *keywordLink = Control<QPushButton>("Button2");
    keywordLink->setFocus();
    QTRY_VERIFY(keywordLink->hasFocus());
    QTest::keyClick(keywordLink, Qt::Key_Return);
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(RequestsFor("taobao.taobaoke.listurl.get"), 1);
    QVERIFY(Caption().startsWith(kIdleCaptionStart));
    QCOMPARE(RequestsFor("taobao.taobaoke.items.get"), 0);
}

void MainWindowTest::closingDuringASearchEndsPromptly()
{
    SandboxOptions options;
    options.faults.delayBeforeAnswer["taobao.taobaoke.items.get"] = std::chrono::minutes(10);
    StartSandbox(options);
    OpenWindow(SandboxDeployment());
    QTRY_COMPARE(RequestsFor("taobao.taobaoke.items.get"), 1);
    QCOMPARE(Caption(), kBusyCaption);
    SaveScreenshot(m_window.get(), "closing-during-search");

    m_window->close();
    m_window.reset();
    // The sandbox still holds the answer back: the window went without waiting for it.
    for (const RecordedRequest &request : m_sandbox->Requests()) {
        if (request.method == "taobao.taobaoke.items.get") {
            QCOMPARE(request.status, 0);
        }
    }
}

void MainWindowTest::withoutAConfigurationServerTheDesignTimeTreeShowsAndOneFailureBox()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString root = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close(); // nothing listens there now

    MessageBoxWatcher boxes;
    OpenWindow(Deployment{root.toStdString(),
                          "taoke/00000000000000000000000000000000/00000000000000000000000000000000/"
                          "api.php",
                          "velmorapub",
                          "80726415",
                          "http://publisher.example/",
                          root.toStdString() + "newrank/"});
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes().size(), 1, 15000);
    QTest::qWait(1000);
    QCOMPARE(boxes.Boxes().size(), 1);
    const MessageBoxWatcher::Seen &box = boxes.Boxes().first();
    QCOMPARE(box.text, QString("没有找到相关商品"));
    QCOMPARE(box.title, kIdleCaptionStart + "80726415）");
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.owner, m_window.get());

    auto *tree = Control<QTreeWidget>("TreeView1");
    QCOMPARE(tree->topLevelItemCount(), 55);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("所有类目"));
    QCOMPARE(tree->topLevelItem(54)->text(0), QString("网店/网络服务/个性定制/软件"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
    }
    QCOMPARE(Control<QComboBox>("ComboBoxEx1")->currentIndex(), 0);
    QCOMPARE(Control<QComboBox>("ComboBoxEx2")->currentIndex(), 19);
    QVERIFY(Control<QWidget>("Button1")->isEnabled());
    QCOMPARE(m_window->focusWidget(), tree);
    SaveScreenshot(m_window.get(), "no-configuration");
}

void MainWindowTest::completionsPostedFromAWorkerRunOnTheMainThread()
{
    StartSandbox();
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);

    auto ranOn = std::make_shared<QThread *>(nullptr);
    std::thread worker([this, ranOn] {
        m_window->PostToMainThread([ranOn] { *ranOn = QThread::currentThread(); });
    });
    worker.join();
    QTRY_COMPARE(*ranOn, qApp->thread());

    // A task still queued when the window goes is dropped, never run.
    auto ran = std::make_shared<bool>(false);
    m_window->PostToMainThread([ran] { *ran = true; });
    m_window.reset();
    QTest::qWait(100);
    QVERIFY(!*ran);
}

void MainWindowTest::warningsAfterTheWindowClosedShowNoBox()
{
    StartSandbox();
    OpenWindow(SandboxDeployment());
    WaitUntilIdleWithItems(40);
    MessageBoxWatcher boxes;
    m_window->ShowWarning("shown", "open");
    QCOMPARE(boxes.Boxes().size(), 1);

    // As a failed search's completion that was already queued when the window closed.
    m_window->close();
    m_window->ShowWarning("not shown", "closed");
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void MainWindowTest::badgeImagesShowTheirLevels()
{
    // Count the symbols (runs of columns holding paint) and find the dominant hue.
    for (int index = 0; index < BadgeImages::kCount; ++index) {
        const QImage badge = BadgeImages::Draw(index);
        QCOMPARE(badge.size(), BadgeImages::kSize);
        int symbols = 0;
        bool inSymbol = false;
        long red = 0;
        long green = 0;
        long blue = 0;
        for (int x = 0; x < badge.width(); ++x) {
            bool painted = false;
            for (int y = 0; y < badge.height(); ++y) {
                const QColor pixel = badge.pixelColor(x, y);
                if (pixel.alpha() > 128) {
                    painted = true;
                    red += pixel.red();
                    green += pixel.green();
                    blue += pixel.blue();
                }
            }
            symbols += painted && !inSymbol ? 1 : 0;
            inSymbol = painted;
        }
        QCOMPARE(symbols, index % 5 + 1);
        const int kind = index / 5;
        if (kind == 0) {
            QVERIFY2(red > 2 * blue && red > 2 * green, qPrintable(QString::number(index)));
        } else if (kind == 3) {
            QVERIFY2(red > 2 * blue && green > 2 * blue, qPrintable(QString::number(index)));
        } else {
            QVERIFY2(blue > red && blue > green, qPrintable(QString::number(index)));
        }
    }
    QVERIFY(BadgeImages::Draw(5) != BadgeImages::Draw(10)); // diamonds are not crowns
}

void MainWindowTest::tabVisitsTheControlsInTheirDesignedOrder()
{
    StartSandbox();
    OpenWindow(SandboxDeployment());
    // The page is shown, so the engine has made the inner widget that takes the browser's focus.
    WaitUntilIdleWithItems(40);

    const QStringList designed = {"Edit1",
                                  "ComboBoxEx1",
                                  "ComboBoxEx2",
                                  "SpinEdit1",
                                  "SpinEdit2",
                                  "ComboBox2",
                                  "ComboBox3",
                                  "Button1",
                                  "Button2",
                                  "WebBrowser1",
                                  "TreeView1",
                                  "Edit2"};
    QList<QWidget *> controls;
    for (const QString &name : designed) {
        controls << Control<QWidget>(qPrintable(name));
    }
    // The stops that Tab visits, as Qt picks them from the focus chain, each named after the
    // control that holds it (a spin box's or the browser's inner widget stands for the control).
    QStringList stops;
    QWidget *const first = controls.first();
    QWidget *widget = first;
    do {
        const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
                && !widget->focusProxy() && widget->isVisibleTo(m_window.get())
                && widget->isEnabled();
        if (stop) {
            const auto holder = std::find_if(controls.cbegin(), controls.cend(), [&](QWidget *c) {
                return c == widget || c->isAncestorOf(widget);
            });
            stops << (holder != controls.cend()
                              ? (*holder)->objectName()
                              : QString::fromLatin1(widget->metaObject()->className()));
        }
        widget = widget->nextInFocusChain();
    } while (widget != first && stops.size() <= designed.size());
    QCOMPARE(stops, designed);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
