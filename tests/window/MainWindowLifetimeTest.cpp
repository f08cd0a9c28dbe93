#include "MainWindowLifetimeTest.h"

#include "WindowUnderTest.h"
#include "harness/WebTestSupport.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/ClosedPort.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWebEngineView>

#include <memory>
#include <thread>

namespace velmora {

using namespace WebTestSupport;

namespace {

// Nothing listens at its site root: the configuration cannot be loaded, at once.
Deployment UnreachableDeployment()
{
    const std::string root = ClosedSiteRoot();
    return Deployment{root,
                      "taoke/00000000000000000000000000000000/00000000000000000000000000000000/"
                      "api.php",
                      "velmorapub",
                      "80726415",
                      "http://publisher.example/",
                      root + "newrank/"};
}

// Runs what is already queued on the main thread, up to a task posted now from another thread.
void RunPostedUntilNow(MainWindow *window)
{
    auto reached = std::make_shared<bool>(false);
    std::thread([window, reached] {
        window->PostToMainThread([reached] { *reached = true; });
    }).join();
    QVERIFY(WaitUntil([&] { return *reached; }));
}

} // namespace

// Every answer of the sandbox, the configuration document's included, comes late. The window
// opens with its design-time tree while the configuration is fetched, and takes the fetched tree
// and the first results page when it arrives.
void MainWindowLifetimeTest::theWindowOpensWhileTheConfigurationIsFetched()
{
    SandboxOptions options;
    options.logRequests = false;
    options.faults.everyAnswerLatency = std::chrono::milliseconds(300);
    SandboxServer sandbox(options);
    WindowUnderTest ui(SandboxDeployment(sandbox));
    auto *tree = ui.Control<QTreeWidget>("TreeView1");
    QCOMPARE(tree->topLevelItemCount(), 55);
    QCOMPARE(tree->topLevelItem(1)->text(0), QString("数码相机/摄像机/摄影器材"));
    QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
    QVERIFY(!ui.Control<QWidget>("Button1")->isEnabled());
    QCOMPARE(ui.Caption(), BusyCaption());
    QVERIFY(QTest::qWaitForWindowExposed(ui.Window()));

    QVERIFY(WaitUntil([&] { return ui.Caption().startsWith(IdleCaptionStart()); }));
    QVERIFY(ui.Warnings().isEmpty());
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("所有类目"));
    QCOMPARE(tree->topLevelItem(1)->childCount(), 1); // fetched nodes load theirs on expansion
    QVERIFY(ui.Control<QWidget>("Button1")->isEnabled());
    QVERIFY(WaitForScriptValue(ui.Browser()->page(),
                               QStringLiteral("document.querySelectorAll('.mydiv').length"),
                               QVariant(40)));
}

void MainWindowLifetimeTest::withoutAConfigurationServerTheDesignTimeTreeShowsAndOneWarning()
{
    WindowUnderTest ui(UnreachableDeployment());
    QVERIFY(QTest::qWaitForWindowExposed(ui.Window()));
    QVERIFY(WaitUntil([&] { return ui.Warnings().size() == 1; }));
    // A second failure would have been posted with the first.
    RunPostedUntilNow(ui.Window());
    QCOMPARE(ui.Warnings().size(), 1);
    const WindowUnderTest::Warning &warning = ui.Warnings().first();
    QCOMPARE(warning.text, QString("没有找到相关商品"));
    QCOMPARE(warning.caption, IdleCaptionStart() + "80726415）");
    QCOMPARE(warning.owner, ui.Window());

    auto *tree = ui.Control<QTreeWidget>("TreeView1");
    QCOMPARE(tree->topLevelItemCount(), 55);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("所有类目"));
    QCOMPARE(tree->topLevelItem(54)->text(0), QString("网店/网络服务/个性定制/软件"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
    }
    QCOMPARE(ui.Control<QComboBox>("ComboBoxEx1")->currentIndex(), 0);
    QCOMPARE(ui.Control<QComboBox>("ComboBoxEx2")->currentIndex(), 19);
    QVERIFY(ui.Control<QWidget>("Button1")->isEnabled());
    QCOMPARE(ui.Window()->focusWidget(), tree);
    SaveScreenshot(ui.Window(), "no-configuration");
}

void MainWindowLifetimeTest::closingDuringASearchEndsPromptly()
{
    SandboxOptions options;
    options.logRequests = false;
    options.faults.delayBeforeAnswer["taobao.taobaoke.items.get"] = std::chrono::minutes(10);
    SandboxServer sandbox(options);
    const auto itemSearches = [&sandbox] {
        std::vector<RecordedRequest> requests = sandbox.Requests();
        std::erase_if(requests,
                      [](const auto &r) { return r.method != "taobao.taobaoke.items.get"; });
        return requests;
    };
    WindowUnderTest ui(SandboxDeployment(sandbox));
    QVERIFY(QTest::qWaitForWindowExposed(ui.Window()));
    QVERIFY(WaitUntil([&] { return itemSearches().size() == std::size_t{1}; }));
    QCOMPARE(ui.Caption(), BusyCaption());
    SaveScreenshot(ui.Window(), "closing-during-search");

    ui.Window()->close();
    ui.Destroy();
    // The sandbox still holds the answer back: the window went without waiting for it.
    QCOMPARE(itemSearches().size(), std::size_t{1});
    QCOMPARE(itemSearches().front().status, 0);
    QVERIFY(ui.Warnings().isEmpty());
}

void MainWindowLifetimeTest::completionsPostedFromAWorkerRunOnTheMainThreadWhileTheWindowLasts()
{
    WindowUnderTest ui(UnreachableDeployment());
    QVERIFY(WaitUntil([&] { return ui.Warnings().size() == 1; })); // start-up is over

    auto ranOn = std::make_shared<QThread *>(nullptr);
    std::thread([window = ui.Window(), ranOn] {
        window->PostToMainThread([ranOn] { *ranOn = QThread::currentThread(); });
    }).join();
    QVERIFY(WaitUntil([&] { return *ranOn == qApp->thread(); }));

    // A task still queued when the window goes is dropped, never run.
    auto ran = std::make_shared<bool>(false);
    ui.Window()->PostToMainThread([ran] { *ran = true; });
    ui.Destroy();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!*ran);
}

void MainWindowLifetimeTest::warningsAreShownUntilTheWindowCloses()
{
    WindowUnderTest ui(UnreachableDeployment());
    QVERIFY(QTest::qWaitForWindowExposed(ui.Window()));
    QVERIFY(WaitUntil([&] { return ui.Warnings().size() == 1; })); // start-up is over
    ui.Window()->ShowWarning("shown", "open");
    QCOMPARE(ui.Warnings().size(), 2);
    QCOMPARE(ui.Warnings().last().owner, ui.Window());
    QCOMPARE(ui.Warnings().last().text, QString("shown"));

    // As a failed search's completion that was already queued when the window closed: a box
    // then would cancel the quit that the closing window has asked for.
    ui.Window()->close();
    ui.Window()->ShowWarning("not shown", "closed");
    QCOMPARE(ui.Warnings().size(), 2);

    // Shown again, it warns again.
    ui.Window()->show();
    ui.Window()->ShowWarning("shown again", "open");
    QCOMPARE(ui.Warnings().size(), 3);
}

} // namespace velmora
