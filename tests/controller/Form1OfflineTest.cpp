// The main window's logic with no configuration server: every service call fails its check.

#include "controller/CategoryList.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "harness/FakeWindowView.h"
#include "tests/support/ClosedPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// Each test builds its own view and form; TearDown destroys the form before checking the view.
class Form1OfflineTest : public ::testing::Test
{
protected:
    Form1OfflineTest()
    {
        // Only the site root makes the runs fail; chatGroup appears in kCaption, and webAddress is
        // what Label5Click opens.
        deployment.siteRoot = ClosedSiteRoot();
        deployment.configPath = "taoke/8f14e45fceea167a5a36dedd4bea2543/"
                                "c9f0f895fb98ab9159f51fd0297e236d/api.php";
        deployment.affiliateNick = "velmorapub";
        deployment.chatGroup = "80726415";
        deployment.webAddress = "http://www.example.com/";
        deployment.rankImageBase = "http://127.0.0.1:9/newrank/";
    }

    void TearDown() override
    {
        // The form is destroyed first, so calls made while it shuts down are counted in
        // OffThreadCalls as well.
        form.reset();
        EXPECT_EQ(view.OffThreadCalls(), 0);
    }

    TForm1 &Create()
    {
        form = std::make_unique<TForm1>(view, deployment);
        return *form;
    }

    // Create, FormCreate and the first search run to its end, which forgets what it showed.
    void StartUp()
    {
        Create();
        form->FormCreate();
        // An ASSERT failure here returns only from StartUp; the calling test goes on running.
        ASSERT_TRUE(WaitIdle());
        // Cleared so that each test sees only what its own actions showed.
        view.captions.clear();
        view.pages.clear();
        view.warnings.clear();
    }

    // Runs the main thread's tasks until the run has ended and given the window back.
    bool WaitIdle()
    {
        // Both conditions are needed: IsSearching can be false while the completion that enables
        // the controls is still queued.
        return view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; });
    }

    // Must equal WindowCaption, and carries the chatGroup set in the constructor.
    const std::string kCaption = "VelmoraV7.2 （购物交流群：80726415）";
    FakeWindowView view;
    Deployment deployment;
    std::unique_ptr<TForm1> form;
};

TEST_F(Form1OfflineTest, StartsWithTheDesignTimeTreeAndOneFailureMessage)
{
    Create();
    std::vector<std::string> designTime;
    for (const CategoryEntry &entry : kDesignTimeCategories) {
        designTime.emplace_back(entry.name);
    }
    EXPECT_TRUE(view.TopNodes().empty()) << "the window is not built before FormCreate";

    form->FormCreate();
    // The tree is shown at once, while the controls stay disabled until the run ends.
    EXPECT_EQ(view.Texts(view.TopNodes()), designTime);
    EXPECT_FALSE(view.controlsEnabled);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(view.Texts(view.TopNodes()), designTime);
    for (const TreeNode node : view.TopNodes()) {
        EXPECT_TRUE(view.Children(node).empty());
    }
    EXPECT_EQ(view.lowestCreditIndex, 0);
    EXPECT_EQ(view.highestCreditIndex, 19);
    EXPECT_EQ(view.categoryName, "所有类目");
    EXPECT_TRUE(view.categoryNameCentred);
    EXPECT_EQ(view.blankCount, 1);
    EXPECT_EQ(form->WindowCaption(), kCaption);
    // Two busy-then-restore pairs are expected, yet only one warning.
    EXPECT_EQ(
            view.captions,
            (std::vector<std::string>{
                    "正在搜索商品,请稍等......", kCaption, "正在搜索商品,请稍等......", kCaption}));
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].text, "没有找到相关商品");
    EXPECT_EQ(view.warnings[0].caption, kCaption);
    EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()});
    EXPECT_EQ(view.treeFocusCount, 1);
    EXPECT_TRUE(view.openedUrls.empty());

    // Index 1 is a design-time node, so expanding it fetches nothing.
    form->TreeView1Expanding(view.TopNodes()[1]); // a design-time node has nothing to load
    EXPECT_TRUE(view.Children(view.TopNodes()[1]).empty());

    // FormClose blanks the browser once more, taking blankCount from 1 to 2.
    form->FormClose();
    EXPECT_EQ(view.blankCount, 2);
}

TEST_F(Form1OfflineTest, RangesArePutInOrderBeforeTheRun)
{
    struct Case
    {
        const char *name;
        int lowPrice, highPrice, lowCredit, highCredit;
        int wantLowPrice, wantHighPrice, wantLowCredit, wantHighCredit;
    };

    // Each row gives the inputs, then the expected result; a reversed pair is swapped, so 500/100
    // becomes 100/500 and 50/0 becomes 0/50, with a zero upper bound swapped like any smaller
    // value.
    const Case cases[] = {
            {"both reversed", 500, 100, 15, 3, 100, 500, 3, 15},
            {"highest price 0", 50, 0, 0, 19, 0, 50, 0, 19},
            {"equal bounds stay", 100, 100, 4, 4, 100, 100, 4, 4},
            {"already in order", 1, 2, 0, 1, 1, 2, 0, 1},
    };
    StartUp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.lowestPrice = c.lowPrice;
        view.highestPrice = c.highPrice;
        view.lowestCreditIndex = c.lowCredit;
        view.highestCreditIndex = c.highCredit;
        form->Button1Click();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(view.lowestPrice, c.wantLowPrice);
        EXPECT_EQ(view.highestPrice, c.wantHighPrice);
        EXPECT_EQ(view.lowestCreditIndex, c.wantLowCredit);
        EXPECT_EQ(view.highestCreditIndex, c.wantHighCredit);
    }
}

TEST_F(Form1OfflineTest, KeywordButtonAsksForAKeywordAndOpensNothingWithoutCredentials)
{
    StartUp();
    // The empty keyword is refused synchronously, so no waiting is needed before reading the
    // warning.
    form->Button2Click();
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].text, "请输入关键字");
    EXPECT_EQ(view.warnings[0].caption, kCaption);

    view.keyword = "连衣裙";
    form->Button2Click();
    ASSERT_TRUE(WaitIdle());
    // Still one warning: the failed run with a keyword adds none.
    EXPECT_EQ(view.warnings.size(), 1u);
    EXPECT_TRUE(view.openedUrls.empty());
}

TEST_F(Form1OfflineTest, LinkLabelOpensOnlyAWebAddress)
{
    Create();
    form->Label5MouseMove();
    EXPECT_TRUE(view.linkLabelHighlighted);
    form->Label5MouseLeave();
    EXPECT_FALSE(view.linkLabelHighlighted);
    form->Label5Click();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://www.example.com/"});

    // The deployment is read when the form is created, so the form is rebuilt after changing it.
    form.reset();
    deployment.webAddress = "javascript:alert(1)";
    Create();
    form->Label5Click();
    // Still one entry: the non-web address was not opened.
    EXPECT_EQ(view.openedUrls.size(), 1u);
}

TEST_F(Form1OfflineTest, NavigationsThatAreNoPageCommandAreDecidedWithoutASearch)
{
    StartUp();

    struct Case
    {
        const char *address;
        bool cancel;
    };

    for (const Case &c : {Case{"about:blank", false},
                          Case{"http://abc/", false},
                          Case{"https://s.click.example/t?e=1", false},
                          Case{"javascript:alert(1)", true},
                          Case{"file:///etc/passwd", true},
                          Case{"http://back/", true}}) { // page 1: nothing happens
        SCOPED_TRACE(c.address);
        // Starts opposite to the expectation, so the check shows that the handler sets cancel
        // either way.
        bool cancel = !c.cancel;
        form->WebBrowser1BeforeNavigate2(c.address, cancel);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_FALSE(form->IsSearching());
    }
    // Runs anything queued, to show that no task was posted.
    view.PumpPending();
    EXPECT_TRUE(view.captions.empty());
    EXPECT_TRUE(view.pages.empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_TRUE(view.openedUrls.empty());

    // A seller link fetches the shop's link on the worker, busy meanwhile; without credentials
    // it opens nothing, says nothing and keeps the page.
    bool seller = false;
    form->WebBrowser1BeforeNavigate2("http://velmora-seller/?nick=%61", seller);
    EXPECT_TRUE(seller);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(view.captions, (std::vector<std::string>{"正在搜索商品,请稍等......", kCaption}));
    EXPECT_TRUE(view.pages.empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_TRUE(view.openedUrls.empty());

    bool cancel = false;
    form->WebBrowser1BeforeNavigate2("http://next/", cancel);
    EXPECT_TRUE(cancel);
    ASSERT_TRUE(WaitIdle());
    // Following "next" starts a run that fails, adding one warning.
    EXPECT_EQ(view.warnings.size(), 1u); // the next page's run failed, as every run here
}

// Every run here fails at once; the window's thread takes each completion only when it pumps.
TEST_F(Form1OfflineTest, ACompletionOfAnEarlierRunIsIgnored)
{
    StartUp();
    form->Button1Click();
    // WaitUntil waits without running tasks, so each completion stays queued and is counted by
    // PendingTasks.
    ASSERT_TRUE(
            view.WaitUntil([this] { return !form->IsSearching() && view.PendingTasks() == 1; }));
    form->Button1Click(); // the first run's completion is still queued
    ASSERT_TRUE(
            view.WaitUntil([this] { return !form->IsSearching() && view.PendingTasks() == 2; }));
    // Both completions run here; a single warning shows that only one of them took effect.
    view.PumpPending();
    EXPECT_EQ(view.warnings.size(), 1u);
    EXPECT_TRUE(view.controlsEnabled);
}

TEST_F(Form1OfflineTest, ACompletionPostedBeforeTheCloseDoesNothing)
{
    Create();
    form->FormCreate();
    // The form is destroyed while its completion is still queued.
    ASSERT_TRUE(view.WaitUntil([this] { return view.PendingTasks() == 1; }));
    form.reset();
    // The task runs after destruction: no warning appears, the controls stay disabled and the
    // caption stays on the busy text.
    view.PumpPending();
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(view.captions.back(), "正在搜索商品,请稍等......");
}

} // namespace

} // namespace velmora
