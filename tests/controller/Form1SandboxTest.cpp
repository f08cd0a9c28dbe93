// The main window's logic against the sandbox marketplace, with a fake window acting for the
// display and the test's thread acting as the main thread.

#include "controller/CategoryList.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"
#include "sandbox/Catalogue.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/SandboxServer.h"
#include "tests/controller/SandboxFormTest.h"
#include "tests/controller/ShownSellerColumns.h"
#include "tests/support/FakeWindowView.h"
#include "tests/support/TemporaryFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace {

// The catalogue the sandbox serves, built once: it is generated from a fixed seed.
const Catalogue &TheCatalogue(bool hostileSellers)
{
    static const Catalogue plain(false);
    static const Catalogue hostile(true);
    return hostileSellers ? hostile : plain;
}

// The badge image of a seller credit level from 1 to 20: five of each kind.
std::string BadgeImage(int level)
{
    const char *const kinds[] = {"b_red_", "s_blue_", "s_cap_", "s_crown_"};
    return kinds[(level - 1) / 5] + std::to_string((level - 1) % 5 + 1) + ".gif";
}

// The locations of the sandbox's sellers that hold markup, as the page must show them.
const std::map<std::string, std::string> kEscapedLocations{
        {"浙江<script>alert(1)</script>", "浙江&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>杭州", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;杭州"},
};

// The location (state and city, the city alone where they are the same) and the badge that the
// page shows for a seller.
SellerColumns ExpectedColumns(const Seller &seller, const std::string &rankImageBase)
{
    const std::string location =
            seller.state != seller.city ? seller.state + seller.city : seller.city;
    const auto escaped = kEscapedLocations.find(location);
    EXPECT_TRUE(seller.level >= 1 && seller.level <= 20) << seller.level;
    return {escaped == kEscapedLocations.end() ? location : escaped->second,
            rankImageBase + BadgeImage(seller.level)};
}

class Form1SandboxTest : public SandboxFormTest
{
protected:
    void StartSandbox(SandboxOptions options) override
    {
        m_hostile = options.hostileSellers;
        SandboxFormTest::StartSandbox(std::move(options));
    }

    std::map<std::string, std::string> LastItemSearch() const
    {
        const auto requests = RequestsOf(kItemSearch);
        return requests.empty() ? std::map<std::string, std::string>{} : requests.back().params;
    }

    // Every block shows the location and badge of its own seller.
    void ExpectBlocksShowTheirSellers(const std::string &page) const
    {
        const std::vector<std::string> nicks = SellerNicks(page);
        const std::vector<SellerColumns> shown = ShownSellerColumns(page);
        ASSERT_EQ(nicks.size(), shown.size());
        for (std::size_t i = 0; i < nicks.size(); ++i) {
            SCOPED_TRACE(nicks[i]);
            const Seller *seller = TheCatalogue(m_hostile).FindSellerByNick(nicks[i]);
            ASSERT_NE(seller, nullptr);
            EXPECT_EQ(shown[i], ExpectedColumns(*seller, deployment.rankImageBase));
        }
    }

private:
    bool m_hostile = false;
};

TEST_F(Form1SandboxTest, StartsWithTheFetchedTreeAndSearchesAllCategories)
{
    Start();
    const std::vector<const Category *> topLevel = TheCatalogue(false).TopLevel();
    const std::vector<std::string> expectedTree = FetchedTreeOf(topLevel);
    ASSERT_EQ(expectedTree.size(), topLevel.size() + 1 - kExcludedCategoryNames.size())
            << "the sandbox offers all six excluded names";

    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RequestsOf(kCategories).size(), 1u);
    EXPECT_EQ(view.Texts(view.TopNodes()), expectedTree);
    const std::vector<TreeNode> tops = view.TopNodes();
    EXPECT_TRUE(view.Children(tops.front()).empty());
    for (std::size_t i = 1; i < tops.size(); ++i) {
        EXPECT_EQ(view.Texts(view.Children(tops[i])), std::vector<std::string>{""});
    }
    EXPECT_EQ(view.lowestCreditIndex, 0);
    EXPECT_EQ(view.highestCreditIndex, 19);
    EXPECT_EQ(view.categoryName, "所有类目");
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.captions.back(), form->WindowCaption());

    ASSERT_EQ(RequestsOf(kItemSearch).size(), 1u);
    const auto search = LastItemSearch();
    EXPECT_EQ(search.at("cid"), "0");
    EXPECT_EQ(search.at("page_no"), "1");
    EXPECT_EQ(search.at("start_credit"), "1heart");
    EXPECT_EQ(search.at("end_credit"), "5goldencrown");
    EXPECT_EQ(search.at("sort"), "commissionNum_desc");
    EXPECT_EQ(search.at("nick"), "velmorapub");
    for (const char *absent : {"keyword", "area", "start_price", "end_price"}) {
        EXPECT_EQ(search.count(absent), 0u) << absent;
    }

    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(view.pages[0], EmptyResultsPage());
    const std::string &page = view.pages[1];
    EXPECT_GT(BlockCount(page), 0u);
    EXPECT_LE(BlockCount(page), 40u);
    EXPECT_TRUE(page.ends_with(std::string(PagerLinks) + std::string(PageTail)));

    // One seller lookup for the whole page, in the order of the rows, duplicates kept.
    std::string nickList;
    for (const std::string &nick : SellerNicks(page)) {
        nickList += nick + ",";
    }
    const auto users = RequestsOf(kUserLookup);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].params.at("nicks"), nickList);
    ExpectBlocksShowTheirSellers(page);
}

TEST_F(Form1SandboxTest, WithoutConfigurationTheDesignTimeTreeStaysAndTheSearchFailsOnce)
{
    SandboxOptions options;
    options.faults.config = SandboxFaults::Config::Missing;
    StartAndSearch(options);
    EXPECT_EQ(view.TopNodes().size(), kDesignTimeCategories.size());
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].text, "没有找到相关商品");
    for (const RecordedRequest &request : sandbox->Requests()) {
        EXPECT_NE(request.path, "/router/rest"); // no client passes its check without a key
    }
}

TEST_F(Form1SandboxTest, EveryCriterionReachesTheRequest)
{
    StartAndSearch();
    using Params = std::map<std::string, std::optional<std::string>>;

    struct Case
    {
        const char *name;
        std::function<void()> set;
        Params expected; // nullopt: the parameter is not sent
    };

    const std::vector<Case> cases{
            {"keyword", [&] { view.keyword = "连衣裙"; }, {{"keyword", "连衣裙"}}},
            {"location group",
             [&] {
                 view.locationIndex = 1;
                 view.locationText = "江浙沪";
             },
             {{"area", "江苏,浙江,上海"}}},
            {"single place",
             [&] {
                 view.locationIndex = 5;
                 view.locationText = "北京";
             },
             {{"area", "北京"}}},
            {"all places",
             [&] {
                 view.locationIndex = 0;
                 view.locationText = "所有地区";
             },
             {{"area", std::nullopt}}},
            {"price range reversed",
             [&] {
                 view.lowestPrice = 500;
                 view.highestPrice = 100;
             },
             {{"start_price", "100"}, {"end_price", "500"}}},
            {"highest price 0",
             [&] {
                 view.lowestPrice = 50;
                 view.highestPrice = 0;
             },
             {{"start_price", "0"}, {"end_price", "50"}}},
            {"no price range after one",
             [&] {
                 view.lowestPrice = 0;
                 view.highestPrice = 0;
             },
             {{"start_price", std::nullopt}, {"end_price", std::nullopt}}},
            {"credit range reversed",
             [&] {
                 view.lowestCreditIndex = 15;
                 view.highestCreditIndex = 3;
             },
             {{"start_credit", "4heart"}, {"end_credit", "1goldencrown"}}},
            {"sort by sales", [&] { view.sortIndex = 4; }, {{"sort", "commissionNum_desc"}}},
            {"sort by price", [&] { view.sortIndex = 1; }, {{"sort", "price_desc"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = RequestsOf(kItemSearch).size();
        c.set();
        form->Button1Click();
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(RequestsOf(kItemSearch).size(), before + 1);
        const auto search = LastItemSearch();
        for (const auto &[name, value] : c.expected) {
            if (value) {
                EXPECT_EQ(search.count(name) ? search.at(name) : "(absent)", *value) << name;
            } else {
                EXPECT_EQ(search.count(name), 0u) << name;
            }
        }
        EXPECT_EQ(search.at("page_no"), "1");
    }

    // A category: its id, page 1 and an empty keyword.
    const TreeNode phones = TopNodeWithId(1512);
    ASSERT_TRUE(phones);
    form->TreeView1Change(phones);
    ASSERT_TRUE(WaitIdle());
    const auto search = LastItemSearch();
    EXPECT_EQ(search.at("cid"), "1512");
    EXPECT_EQ(search.count("keyword"), 0u);
    EXPECT_EQ(view.keyword, "");
    EXPECT_EQ(view.categoryName, "手机");
}

TEST_F(Form1SandboxTest, PageLinksTurnThePage)
{
    StartAndSearch();
    const auto follow = [this](const char *address) {
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(address, cancel);
        EXPECT_TRUE(cancel);
        EXPECT_TRUE(WaitIdle());
        return LastItemSearch().at("page_no");
    };
    EXPECT_EQ(follow("http://next/"), "2");
    EXPECT_EQ(follow("http://next/"), "3");
    EXPECT_EQ(follow("http://back/"), "2");
    EXPECT_EQ(follow("http://back/"), "1");

    const std::size_t searches = RequestsOf(kItemSearch).size();
    const std::size_t pages = view.pages.size();
    EXPECT_EQ(follow("http://back/"), "1"); // page 1: nothing happens
    EXPECT_EQ(RequestsOf(kItemSearch).size(), searches);
    EXPECT_EQ(view.pages.size(), pages);

    follow("http://next/");
    form->Button1Click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LastItemSearch().at("page_no"), "1");
}

TEST_F(Form1SandboxTest, HostileSellersShowAsTextAndTheirLinksReachTheirShops)
{
    SandboxOptions options;
    options.hostileSellers = true;
    StartAndSearch(options);
    ASSERT_EQ(view.pages.size(), 2u);
    const std::string &page = view.pages[1];
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    ExpectBlocksShowTheirSellers(page);

    const std::vector<std::string> nicks = SellerNicks(page);

    struct Hostile
    {
        const char *nick;
        const char *shown; // the link's text
    };

    for (const auto &[hostile, shown] :
         {Hostile{"张三", "张三"},
          Hostile{"Abc Shop", "Abc Shop"},
          Hostile{"a/b&c?d#e%f", "a/b&amp;c?d#e%f"},
          Hostile{"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
          Hostile{"\"><img src=x onerror=alert(1)>",
                  "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"}}) {
        SCOPED_TRACE(hostile);
        ASSERT_NE(std::find(nicks.begin(), nicks.end(), hostile), nicks.end());
        EXPECT_NE(page.find(std::string(">") + shown + "</a>"), std::string::npos);

        sandbox->ClearRequests();
        const std::size_t opened = view.openedUrls.size();
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(hostile), cancel);
        EXPECT_TRUE(cancel);
        ASSERT_TRUE(WaitIdle());
        const auto shops = RequestsOf("taobao.shop.get");
        ASSERT_EQ(shops.size(), 1u);
        EXPECT_EQ(shops[0].params.at("nick"), hostile);
        const auto links = RequestsOf("taobao.taobaoke.shops.convert");
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].params.at("sids"),
                  std::to_string(TheCatalogue(true).FindSellerByNick(hostile)->sid));
        EXPECT_EQ(links[0].params.at("nick"), "velmorapub");
        ASSERT_EQ(view.openedUrls.size(), opened + 1);
        EXPECT_TRUE(view.openedUrls.back().starts_with(sandbox->SiteRoot()));
    }
    EXPECT_FALSE(form->IsSearching());
}

TEST_F(Form1SandboxTest, KeywordButtonOpensTheKeywordLink)
{
    StartAndSearch();
    form->Button2Click();
    EXPECT_EQ(view.warnings.size(), 1u);
    EXPECT_TRUE(RequestsOf("taobao.taobaoke.listurl.get").empty());

    view.keyword = "连衣裙 红色";
    form->Button2Click();
    ASSERT_TRUE(WaitIdle());
    const auto requests = RequestsOf("taobao.taobaoke.listurl.get");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.at("q"), "连衣裙 红色");
    EXPECT_EQ(requests[0].params.at("nick"), "velmorapub");
    ASSERT_EQ(view.openedUrls.size(), 1u);
    EXPECT_TRUE(view.openedUrls[0].starts_with(sandbox->SiteRoot()));
    EXPECT_EQ(view.warnings.size(), 1u);
}

// A document whose sections name no gateway: every request goes to the deployment's, not to the
// one the clients were built with.
TEST_F(Form1SandboxTest, SectionsWithoutAGatewayUseTheDeploymentsGateway)
{
    const std::filesystem::path document = std::filesystem::path(testing::TempDir())
            / ("velmora-no-gateway-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(document) << FullConfigDocument({"@APP_KEY@", "@APP_SECRET@", ""});
    SandboxOptions options;
    options.configDocumentFile = document.string();
    StartSandbox(options);
    std::filesystem::remove(document);
    deployment.gatewayUrl = sandbox->GatewayUrl();
    CreateForm();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(view.pages.size(), 2u);
    const std::vector<std::string> nicks = SellerNicks(view.pages[1]);
    ASSERT_FALSE(nicks.empty());

    view.keyword = "连衣裙";
    form->Button2Click();
    ASSERT_TRUE(WaitIdle());
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(MakeSellerLink(nicks.front()), cancel);
    ASSERT_TRUE(WaitIdle());
    for (const char *method :
         {kCategories, kItemSearch, kUserLookup, kKeywordLink, kShopLookup, kShopLink}) {
        EXPECT_EQ(RequestsOf(method).size(), 1u) << method;
    }
    EXPECT_EQ(view.openedUrls.size(), 2u);
}

TEST_F(Form1SandboxTest, ANodeLoadsAtMostSixtySubCategoriesOnce)
{
    Start();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());

    struct Case
    {
        std::int64_t id;
        std::size_t shown;
    };

    for (const Case &c : {Case{21, 60}, Case{14, 0}, Case{1101, 0}}) {
        SCOPED_TRACE(c.id);
        const auto sub = TheCatalogue(false).ChildrenOf(c.id);
        const std::size_t shown = c.shown ? c.shown : sub.size();
        ASSERT_GE(sub.size(), shown);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < shown; ++i) {
            expected.push_back(sub[i]->name);
        }

        const TreeNode node = TopNodeWithId(c.id);
        ASSERT_TRUE(node);
        const std::size_t before = RequestsOf(kCategories).size();
        form->TreeView1Expanding(node);
        ASSERT_TRUE(WaitIdle());
        form->TreeView1Expanding(node);
        ASSERT_TRUE(WaitIdle());
        const auto requests = RequestsOf(kCategories);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().params.at("parent_cid"), std::to_string(c.id));
        EXPECT_EQ(view.Texts(view.Children(node)), expected);
    }
    EXPECT_GT(TheCatalogue(false).ChildrenOf(21).size(), 60u);
}

TEST_F(Form1SandboxTest, ASellerLookupThatFailsStillShowsThePage)
{
    SandboxOptions options;
    options.faults.http500 = {kUserLookup};
    StartAndSearch(options);
    EXPECT_TRUE(view.warnings.empty());
    ASSERT_EQ(view.pages.size(), 2u);
    const std::vector<SellerColumns> shown = ShownSellerColumns(view.pages[1]);
    ASSERT_FALSE(shown.empty());
    for (const SellerColumns &columns : shown) {
        EXPECT_EQ(columns, (SellerColumns{"", ""}));
    }
}

// Over https the window's logic trusts the sandbox through the deployment's extra authority
// alone: without it the configuration cannot be fetched, as from a server that is not there.
class HttpsFormTest : public SandboxFormTest
{
protected:
    SandboxOptions HttpsOptions() const
    {
        SandboxOptions options;
        options.https = true;
        options.caFile = caFile.Path();
        return options;
    }

    TemporaryFile caFile;
};

class HttpsTrustTest : public HttpsFormTest, public testing::WithParamInterface<bool>
{};

TEST_P(HttpsTrustTest, TheSearchRunsWhenTheDeploymentTrustsTheSandboxsAuthority)
{
    const bool trusted = GetParam();
    StartSandbox(HttpsOptions());
    if (trusted) {
        deployment.caFile = caFile.Path();
    }
    CreateForm();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    if (trusted) {
        EXPECT_TRUE(view.warnings.empty());
        ASSERT_EQ(view.pages.size(), 2u);
        EXPECT_GT(BlockCount(view.pages[1]), 0u);
        EXPECT_EQ(RequestsOf(kUserLookup).size(), 1u);
    } else {
        EXPECT_EQ(view.TopNodes().size(), kDesignTimeCategories.size());
        ASSERT_EQ(view.warnings.size(), 1u);
        EXPECT_EQ(view.warnings[0].text, "没有找到相关商品");
        EXPECT_TRUE(sandbox->Requests().empty()) << "a request passed an untrusted handshake";
    }
}

INSTANTIATE_TEST_SUITE_P(Trust,
                         HttpsTrustTest,
                         testing::Bool(),
                         [](const testing::TestParamInfo<bool> &trust) {
                             return trust.param ? "Trusted" : "Untrusted";
                         });

// Each search sends the item search and the seller lookup on the connections the previous search
// used: over https, a new connection costs its handshakes' round trips every time.
TEST_F(HttpsFormTest, ASearchReusesTheConnectionsOfThePreviousOne)
{
    SandboxOptions options = HttpsOptions();
    options.keepAlive = std::chrono::minutes(1);
    StartSandbox(options);
    deployment.caFile = caFile.Path();
    CreateForm();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    const std::size_t connections = sandbox->ConnectionsAccepted();
    for (int search = 0; search < 2; ++search) {
        form->Button1Click();
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_EQ(RequestsOf(kItemSearch).size(), 3u);
    EXPECT_EQ(RequestsOf(kUserLookup).size(), 3u);
    EXPECT_EQ(view.pages.size(), 6u);
    EXPECT_EQ(sandbox->ConnectionsAccepted(), connections);
}

} // namespace

} // namespace velmora
