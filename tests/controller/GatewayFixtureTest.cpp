// The main window's logic against the fixture gateway: seller credits matched by nick, shop
// links that must not open for another seller, and links that are no web address.

#include "controller/CategoryList.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"
#include "harness/FakeWindowView.h"
#include "tests/controller/ShownSellerColumns.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FixtureGateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

constexpr const char *kItemSearchMethod = "taobao.taobaoke.items.get";
constexpr const char *kCategoriesMethod = "taobao.itemcats.get";

// Public, so that the cases of a table can drive it.
class GatewayFixtureTest : public ::testing::Test
{
public:
    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(view.OffThreadCalls(), 0);
    }

    void Create() { form = std::make_unique<TForm1>(view, deployment); }

    // Create, FormCreate, and the first search run to its end.
    void CreateAndSearch()
    {
        Create();
        form->FormCreate();
        ASSERT_TRUE(
                view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }));
    }

    // Runs what a command started (a shop or keyword link) to its end.
    void WaitIdle()
    {
        ASSERT_TRUE(
                view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }));
    }

    void ClickSeller(const std::string &nick)
    {
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(nick), cancel);
        EXPECT_TRUE(cancel);
        WaitIdle();
    }

    FixtureGateway gateway;
    Deployment deployment = gateway.DeploymentHere();
    FakeWindowView view;
    std::unique_ptr<TForm1> form;
};

// The methods of the gateway requests the server saw, in order, with the configuration document
// as FixtureGateway::kConfigDocument.
std::vector<std::string> RequestSequence(const FixtureGateway &gateway)
{
    std::vector<std::string> sequence;
    for (const std::string &target : gateway.Targets()) {
        const std::size_t method = target.find("method=");
        if (method == std::string::npos) {
            sequence.emplace_back(FixtureGateway::kConfigDocument);
        } else {
            const std::size_t end = target.find('&', method);
            sequence.push_back(target.substr(method + 7, end - method - 7));
        }
    }
    return sequence;
}

// The configuration document is held at the gate: FormCreate has returned, the window shows the
// design-time tree with its controls disabled, and no handler reaches the service until the
// fetch ends. Then the start-up ends as it always did, with the same requests: the document, then
// the search's two, with the top-level categories fetched beside them.
TEST_F(GatewayFixtureTest, TheStartUpFetchRunsWhileTheWindowIsShown)
{
    gateway.HoldAnswersOf(FixtureGateway::kConfigDocument);
    Create();
    form->FormCreate();
    ASSERT_TRUE(gateway.WaitHeld(1));

    const std::vector<std::string> designTime = {
            "所有类目", "数码相机/摄像机/摄影器材", "3C数码配件市场"};
    std::vector<std::string> firstThree = view.Texts(view.TopNodes());
    firstThree.resize(3);
    EXPECT_EQ(firstThree, designTime);
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(view.captions, std::vector<std::string>{"正在搜索商品,请稍等......"});
    EXPECT_EQ(view.blankCount, 1);
    EXPECT_TRUE(form->IsSearching());

    // Every handler that would send a request or start a run does nothing meanwhile.
    const std::vector<TreeNode> tops = view.TopNodes();
    form->TreeView1Change(tops[1]);
    form->TreeView1Expanding(tops[1]);
    form->Button1Click();
    view.keyword = "连衣裙";
    form->Button2Click();
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(MakeSellerLink("a"), cancel);
    form->WebBrowser1BeforeNavigate2("http://next/", cancel);
    view.PumpPending();
    EXPECT_TRUE(view.pages.empty());
    EXPECT_TRUE(view.openedUrls.empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.categoryName, "");
    EXPECT_EQ(RequestSequence(gateway), std::vector<std::string>{FixtureGateway::kConfigDocument});

    gateway.OpenGate();
    ASSERT_TRUE(view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }));
    EXPECT_EQ(view.Texts(view.TopNodes()),
              (std::vector<std::string>{"所有类目", "女装/女士精品", "手机"}));
    EXPECT_EQ(view.categoryName, "所有类目");
    EXPECT_TRUE(view.categoryNameCentred);
    EXPECT_TRUE(view.warnings.empty());
    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(view.pages[0], EmptyResultsPage());
    EXPECT_NE(view.pages[1], EmptyResultsPage());
    std::vector<std::string> sequence = RequestSequence(gateway);
    EXPECT_EQ(std::erase(sequence, kCategoriesMethod), 1u);
    EXPECT_EQ(sequence,
              (std::vector<std::string>{
                      FixtureGateway::kConfigDocument, kItemSearchMethod, "taobao.users.get"}));
    EXPECT_EQ(gateway.RequestsOf(kItemSearchMethod).at(0).at("cid"), "0");
}

// The first search and the top-level categories are both on their way at once; whichever
// arrives first, the first search runs once, in all categories, and the categories replace the
// design-time list without starting another search, after which a node loads its sub-categories.
struct ArrivalOrder
{
    std::string name;
    std::string heldMethod; // held until the other one's answer has been shown
};

class ArrivalOrderTest : public GatewayFixtureTest, public testing::WithParamInterface<ArrivalOrder>
{};

TEST_P(ArrivalOrderTest, TheCategoriesFillTheTreeBesideTheFirstSearch)
{
    const bool categoriesLast = GetParam().heldMethod == kCategoriesMethod;
    const std::vector<std::string> fetchedTree{"所有类目", "女装/女士精品", "手机"};
    gateway.HoldAnswersOf(GetParam().heldMethod);
    Create();
    form->FormCreate();
    ASSERT_TRUE(view.PumpUntil([&] {
        return categoriesLast ? view.pages.size() == 2 && view.controlsEnabled
                              : view.Texts(view.TopNodes()) == fetchedTree;
    }));
    EXPECT_EQ(gateway.RequestsOf(kItemSearchMethod).size(), 1u);
    EXPECT_EQ(gateway.RequestsOf(kCategoriesMethod).size(), 1u);
    EXPECT_TRUE(form->IsSearching());
    EXPECT_EQ(view.categoryName, "所有类目");
    if (categoriesLast) {
        EXPECT_EQ(view.TopNodes().size(), kDesignTimeCategories.size());
    } else {
        EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()});
        EXPECT_FALSE(view.controlsEnabled);
    }

    gateway.OpenGate();
    WaitIdle();
    EXPECT_EQ(view.Texts(view.TopNodes()), fetchedTree);
    ASSERT_EQ(view.pages.size(), 2u) << "one search only";
    EXPECT_NE(view.pages[1], EmptyResultsPage());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.categoryName, "所有类目");
    const auto searches = gateway.RequestsOf(kItemSearchMethod);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].at("cid"), "0");

    form->TreeView1Expanding(view.TopNodes()[1]);
    WaitIdle();
    const auto categories = gateway.RequestsOf(kCategoriesMethod);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].at("parent_cid"), "16");
}

INSTANTIATE_TEST_SUITE_P(
        FirstSearch,
        ArrivalOrderTest,
        testing::Values(ArrivalOrder{"CategoriesAfterTheResults", kCategoriesMethod},
                        ArrivalOrder{"CategoriesBeforeTheResults", kItemSearchMethod}),
        CaseNames::ByName());

// The read time-out is an hour away: only abandoning the categories' fetch lets the close return,
// and nothing of it reaches the window afterwards.
TEST_F(GatewayFixtureTest, ClosingWhileTheCategoriesAreOnTheirWayAbandonsThem)
{
    deployment.readTimeout = std::chrono::hours(1);
    gateway.HoldAnswersOf(kCategoriesMethod);
    Create();
    form->FormCreate();
    ASSERT_TRUE(view.PumpUntil([this] { return view.pages.size() == 2 && view.controlsEnabled; }));
    ASSERT_TRUE(gateway.WaitHeld(1));
    form->FormClose();
    EXPECT_FALSE(form->IsSearching());
    form.reset();
    EXPECT_EQ(gateway.AnswersOf(kCategoriesMethod), 0u) << "the close waited for the answer";
    EXPECT_EQ(view.PendingTasks(), 0u) << "a closed window gets no completion";
    EXPECT_EQ(view.TopNodes().size(), kDesignTimeCategories.size());
}

// The read time-out is an hour away: only abandoning the fetch lets the close return.
TEST_F(GatewayFixtureTest, ClosingDuringTheStartUpFetchAbandonsIt)
{
    deployment.readTimeout = std::chrono::hours(1);
    gateway.HoldAnswersOf(FixtureGateway::kConfigDocument);
    Create();
    form->FormCreate();
    ASSERT_TRUE(gateway.WaitHeld(1));
    form.reset();
    view.PumpPending();
    EXPECT_TRUE(view.pages.empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(RequestSequence(gateway), std::vector<std::string>{FixtureGateway::kConfigDocument});
}

TEST_F(GatewayFixtureTest, SellerCreditsAreMatchedToRowsByNick)
{
    CreateAndSearch();
    ASSERT_TRUE(view.warnings.empty());

    const auto users = gateway.RequestsOf("taobao.users.get");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].at("nicks"), "a,b,a,c,");

    ASSERT_FALSE(view.pages.empty());
    using Columns = std::vector<SellerColumns>;
    EXPECT_EQ(ShownSellerColumns(view.pages.back()),
              (Columns{{"上海", ""}, // a: level 0 has no badge
                       {"浙江杭州", "http://rank.example/newrank/s_cap_1.gif"},
                       {"上海", ""},
                       {"", ""}})); // c: not in the answer
}

TEST_F(GatewayFixtureTest, AShopLinkOpensOnlyForTheShopItWasAnsweredFor)
{
    CreateAndSearch();
    ClickSeller("a");
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://shop.example/a"});
    ClickSeller("b"); // answered without shops: a's link must not open for b
    EXPECT_EQ(view.openedUrls.size(), 1u);
    ClickSeller("a");
    EXPECT_EQ(view.openedUrls.size(), 2u);
    ClickSeller("unknown"); // the shop lookup fails
    EXPECT_EQ(view.openedUrls.size(), 2u);
    ClickSeller("d");
    ASSERT_EQ(view.openedUrls.size(), 3u);
    EXPECT_EQ(view.openedUrls.back(), "https://shop.example/d");
    EXPECT_EQ(gateway.RequestsOf("taobao.taobaoke.shops.convert").size(), 4u);
}

// The commands that fetch on demand: a seller's shop link, the keyword's link and a node's
// sub-categories. Each fetches on the worker, with the window busy meanwhile.
struct OnDemandCommand
{
    std::string name;
    std::string heldMethod; // whose answer the test holds back
    std::function<void(GatewayFixtureTest &)> issue;
};

class OnDemandCommandTest : public GatewayFixtureTest,
                            public testing::WithParamInterface<OnDemandCommand>
{};

const std::vector<OnDemandCommand> &OnDemandCommands()
{
    static const std::vector<OnDemandCommand> commands{
            {"SellerLink",
             "taobao.taobaoke.shops.convert",
             [](GatewayFixtureTest &t) {
                 bool cancel = false;
                 t.form->WebBrowser1BeforeNavigate2(MakeSellerLink("a"), cancel);
             }},
            {"KeywordLink",
             "taobao.taobaoke.listurl.get",
             [](GatewayFixtureTest &t) {
                 t.view.keyword = "连衣裙";
                 t.form->Button2Click();
             }},
            {"Expand",
             "taobao.itemcats.get",
             [](GatewayFixtureTest &t) {
                 t.form->TreeView1Expanding(t.view.TopNodes()[1]);
             }},
    };
    return commands;
}

// The window stays responsive while the answer is held back and shows itself busy; an answer
// that arrives after the window closed changes nothing.
TEST_P(OnDemandCommandTest, FetchesOnTheWorkerAndDropsWhatArrivesAfterAClose)
{
    CreateAndSearch();
    const std::vector<TreeNode> childrenBefore = view.Children(view.TopNodes()[1]);
    gateway.HoldAnswersOf(GetParam().heldMethod);
    GetParam().issue(*this); // returns while the answer is held
    EXPECT_TRUE(form->IsSearching());
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(view.captions.back(), "正在搜索商品,请稍等......");
    ASSERT_TRUE(gateway.WaitHeld(1));

    form->FormClose();
    gateway.OpenGate();
    ASSERT_TRUE(view.PumpUntil([this] {
        return gateway.AnswersOf(GetParam().heldMethod) >= 1 && !form->IsSearching();
    }));
    view.PumpPending();
    EXPECT_TRUE(view.openedUrls.empty());
    EXPECT_EQ(view.Children(view.TopNodes()[1]), childrenBefore);
    EXPECT_FALSE(view.controlsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Commands,
                         OnDemandCommandTest,
                         testing::ValuesIn(OnDemandCommands()),
                         CaseNames::ByName());

// A second seller link clicked while the first one's link is on its way: only the second one's
// shop opens.
TEST_F(GatewayFixtureTest, ANewerSellerLinkDropsTheEarliersResult)
{
    CreateAndSearch();
    gateway.HoldAnswersOf("taobao.shop.get");
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(MakeSellerLink("a"), cancel);
    ASSERT_TRUE(gateway.WaitHeld(1));
    form->WebBrowser1BeforeNavigate2(MakeSellerLink("d"), cancel);
    EXPECT_TRUE(form->IsSearching());
    ASSERT_TRUE(gateway.WaitHeld(2)); // the first request was abandoned; the second is held
    gateway.OpenGate();
    WaitIdle();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"https://shop.example/d"});
    const auto lookups = gateway.RequestsOf("taobao.shop.get");
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[1].at("nick"), "d");
}

TEST_F(GatewayFixtureTest, OnlyWebAddressesAreOpened)
{
    CreateAndSearch();
    ClickSeller("c");
    EXPECT_TRUE(view.openedUrls.empty());

    view.keyword = "evil";
    form->Button2Click();
    WaitIdle();
    EXPECT_TRUE(view.openedUrls.empty());
    view.keyword = "连衣裙";
    form->Button2Click();
    WaitIdle();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://search.example/s"});
    EXPECT_TRUE(view.warnings.empty());
}

// The item search is answered only after 20 s, and the read time-out is an hour away: only
// abandoning the transfer lets the close return before the answer.
TEST_F(GatewayFixtureTest, DuringARunASelectionIsIgnoredAndClosingAbandonsTheRun)
{
    deployment.readTimeout = std::chrono::hours(1);
    gateway.DelayAnswersOf(kItemSearchMethod, std::chrono::seconds(20));
    Create();
    form->FormCreate();
    // The categories, answered at once, arrive during the run.
    ASSERT_TRUE(view.PumpUntil([this] {
        return !gateway.RequestsOf(kItemSearchMethod).empty() && view.TopNodes().size() == 3;
    }));
    EXPECT_TRUE(form->IsSearching());
    EXPECT_FALSE(view.controlsEnabled);

    const std::vector<TreeNode> tops = view.TopNodes();
    ASSERT_EQ(view.Texts(tops), (std::vector<std::string>{"所有类目", "女装/女士精品", "手机"}));
    form->TreeView1Change(tops[2]);
    form->Button1Click();
    EXPECT_EQ(view.categoryName, "所有类目");
    EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()}) << "no second run";

    form.reset();
    EXPECT_EQ(gateway.AnswersOf(kItemSearchMethod), 0u) << "the close waited for the answer";
    EXPECT_EQ(gateway.RequestsOf(kItemSearchMethod).size(), 1u);
    EXPECT_EQ(view.PendingTasks(), 0u) << "a closed window gets no completion";
    view.PumpPending();
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()});
    EXPECT_FALSE(view.controlsEnabled);
}

TEST(DeploymentTest, RequestsWaitFifteenSecondsForAnAnswerUnlessTheDeploymentSaysOtherwise)
{
    EXPECT_EQ(Deployment{}.readTimeout, std::chrono::seconds(15));
}

// A request whose answer comes later than the deployment's read time-out, but well within the
// default one: the window's logic gives up on it and shows what it shows for a failed request.
// Had the request waited for the answer, the command would have succeeded instead.
struct LateAnswer
{
    std::string name;
    std::string method; // whose answers come late
    std::function<void(GatewayFixtureTest &)> expectGivenUp;
};

class LateAnswerTest : public GatewayFixtureTest, public testing::WithParamInterface<LateAnswer>
{};

const std::vector<LateAnswer> &LateAnswers()
{
    const auto sellerLinkOpensNothing = [](GatewayFixtureTest &t) {
        t.CreateAndSearch();
        t.ClickSeller("a");
        EXPECT_TRUE(t.view.openedUrls.empty());
    };
    static const std::vector<LateAnswer> cases{
            {"ConfigurationDocument",
             FixtureGateway::kConfigDocument,
             [](GatewayFixtureTest &t) {
                 t.CreateAndSearch();
                 EXPECT_EQ(t.view.TopNodes().size(), kDesignTimeCategories.size());
                 ASSERT_EQ(t.view.warnings.size(), 1u) << "no keys: the search fails";
                 EXPECT_TRUE(t.gateway.RequestsOf(kItemSearchMethod).empty());
             }},
            {"Categories",
             "taobao.itemcats.get",
             [](GatewayFixtureTest &t) {
                 t.CreateAndSearch();
                 EXPECT_EQ(t.view.TopNodes().size(), kDesignTimeCategories.size());
                 EXPECT_TRUE(t.view.warnings.empty());
             }},
            {"ItemSearch",
             kItemSearchMethod,
             [](GatewayFixtureTest &t) {
                 t.CreateAndSearch();
                 EXPECT_EQ(t.view.warnings.size(), 1u);
                 EXPECT_EQ(t.view.pages, std::vector<std::string>{EmptyResultsPage()});
             }},
            {"SellerLookup",
             "taobao.users.get",
             [](GatewayFixtureTest &t) {
                 t.CreateAndSearch();
                 EXPECT_TRUE(t.view.warnings.empty());
                 ASSERT_EQ(t.view.pages.size(), 2u);
                 EXPECT_EQ(ShownSellerColumns(t.view.pages[1]),
                           std::vector<SellerColumns>(4, SellerColumns{"", ""}));
             }},
            {"ShopLookup", "taobao.shop.get", sellerLinkOpensNothing},
            {"ShopLink", "taobao.taobaoke.shops.convert", sellerLinkOpensNothing},
            {"KeywordLink",
             "taobao.taobaoke.listurl.get",
             [](GatewayFixtureTest &t) {
                 t.CreateAndSearch();
                 t.view.keyword = "连衣裙";
                 t.form->Button2Click();
                 t.WaitIdle();
                 EXPECT_TRUE(t.view.openedUrls.empty());
                 EXPECT_TRUE(t.view.warnings.empty());
             }},
    };
    return cases;
}

TEST_P(LateAnswerTest, TheRequestGivesUpAtTheDeploymentsReadTimeOut)
{
    deployment.readTimeout = std::chrono::milliseconds(500);
    gateway.DelayAnswersOf(GetParam().method, std::chrono::seconds(5));
    GetParam().expectGivenUp(*this);
    const std::string target = GetParam().method == FixtureGateway::kConfigDocument
            ? "/" + FixtureGateway::ConfigPath()
            : "method=" + GetParam().method;
    const auto targets = gateway.Targets();
    EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&](const std::string &t) {
        return t.find(target) != std::string::npos;
    })) << "the request was made";
}

INSTANTIATE_TEST_SUITE_P(Requests,
                         LateAnswerTest,
                         testing::ValuesIn(LateAnswers()),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
