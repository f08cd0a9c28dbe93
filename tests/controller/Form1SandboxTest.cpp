// The main window's logic against the sandbox marketplace, with a fake window acting for the
// display and the test's thread acting as the main thread. What the window does alike on the
// marketplace of 2010 and on today's runs over the table of dialects (tests/support/Dialects.h),
// each dialect served its own template; what belongs to one dialect runs on that one alone.

#include "clients/HttpClient.h"
#include "clients/TaobaokeItem.h"
#include "controller/CategoryList.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"
#include "harness/FakeWindowView.h"
#include "harness/TemporaryFile.h"
#include "relay/RelayServer.h"
#include "sandbox/Catalogue.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/SandboxServer.h"
#include "tests/controller/SandboxFormTest.h"
#include "tests/controller/ShownSellerColumns.h"
#include "tests/support/Dialects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

const DialectRow &RowOf(Dialect dialect)
{
    const auto &rows = DialectRows();
    return *std::find_if(rows.begin(), rows.end(), [&](const DialectRow &row) {
        return row.dialect == dialect;
    });
}

// The template the sandbox serves to a dialect, its placeholders unfilled.
std::string_view TemplateOf(Dialect dialect)
{
    return dialect == Dialect::Today ? TodayConfigTemplate() : ConfigTemplate();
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
        {"\"><imgsrc=xonerror=alert(1)>杭州", "&quot;&gt;&lt;imgsrc=xonerror=alert(1)&gt;杭州"},
};

// The location a block shows for a seller: state and city, the city alone where they are the
// same. A row that carries its place holds "state city", whose words the page joins, so a blank
// inside either is lost there.
std::string ShownLocation(const Seller &seller, bool fromRow)
{
    std::string location = seller.state != seller.city ? seller.state + seller.city : seller.city;
    if (fromRow) {
        std::erase(location, ' ');
    }
    const auto escaped = kEscapedLocations.find(location);
    return escaped == kEscapedLocations.end() ? location : escaped->second;
}

// The window's logic on the sandbox speaking one dialect and serving its template.
class DialectFormTest : public SandboxFormTest
{
protected:
    explicit DialectFormTest(const DialectRow &dialectRow)
        : row(dialectRow)
    {}

    void StartSandbox(SandboxOptions options) override
    {
        options.dialect = row.dialect;
        m_hostile = options.hostileSellers;
        SandboxFormTest::StartSandbox(std::move(options));
        if (row.viaRelay) {
            StartRelay();
        }
    }

    // The publisher's relay in front of the sandbox: it holds the document the sandbox serves,
    // secret and all, and the program reads the relay's public one. It keeps no answers, so that
    // every request of the window reaches the sandbox as without it.
    void StartRelay()
    {
        HttpClient http;
        RelaySettings settings;
        settings.port = 0;
        settings.rate = 0;
        settings.cacheBytes = 0;
        settings.accessLog = false;
        settings.documentPath = sandbox->ConfigPath();
        settings.defaultGateway = sandbox->GatewayUrl();
        relay = std::make_unique<RelayServer>(http.Get(sandbox->ConfigUrl()), settings);
        deployment.siteRoot = relay->Url();
    }

    std::map<std::string, std::string> LastItemSearch() const
    {
        const auto requests = RequestsOf(row.itemSearch);
        return requests.empty() ? std::map<std::string, std::string>{} : requests.back().params;
    }

    // The methods of the gateway's requests, in order.
    std::vector<std::string> GatewayCalls() const
    {
        std::vector<std::string> methods;
        for (const RecordedRequest &request : sandbox->Requests()) {
            if (request.path == "/router/rest") {
                methods.push_back(request.method);
            }
        }
        return methods;
    }

    // Every block shows the location of its own seller, and the badge of the seller's credit
    // where there is a member lookup (none without); the seller's link carries the seller's id
    // where the converter takes it.
    void ExpectBlocksShowTheirSellers(const std::string &page) const
    {
        const std::vector<LinkedSeller> sellers = LinkedSellers(page);
        const std::vector<SellerColumns> shown = ShownSellerColumns(page);
        ASSERT_EQ(sellers.size(), shown.size());
        for (std::size_t i = 0; i < sellers.size(); ++i) {
            SCOPED_TRACE(sellers[i].nick);
            const Seller *seller = TheCatalogue(m_hostile).FindSellerByNick(sellers[i].nick);
            ASSERT_NE(seller, nullptr);
            ASSERT_TRUE(seller->level >= 1 && seller->level <= 20) << seller->level;
            const std::string badge =
                    row.userLookup ? deployment.rankImageBase + BadgeImage(seller->level) : "";
            EXPECT_EQ(shown[i], (SellerColumns{ShownLocation(*seller, !row.userLookup), badge}));
            EXPECT_EQ(sellers[i].sellerId, row.shopLookup ? "" : std::to_string(seller->userId));
        }
    }

    const DialectRow &row;
    std::unique_ptr<RelayServer> relay;

private:
    bool m_hostile = false;
};

class Form1DialectTest : public DialectFormTest, public testing::WithParamInterface<DialectRow>
{
protected:
    Form1DialectTest()
        : DialectFormTest(GetParam())
    {}

    // The parameters of what the shopper chooses, and the page size: the opening search sends
    // those of the row's openingSearch and no other.
    std::vector<std::string> CriteriaParams() const
    {
        return {row.keywordParam,
                row.categoryParam,
                row.areaParam,
                "sort",
                "start_price",
                "end_price",
                "start_credit",
                "end_credit",
                "page_size"};
    }
};

TEST_P(Form1DialectTest, StartsWithTheFetchedTreeAndRunsTheOpeningSearch)
{
    Start();
    const std::vector<const Category *> topLevel = TheCatalogue(false).TopLevel();
    const std::vector<std::string> expectedTree = FetchedTreeOf(topLevel);
    ASSERT_EQ(expectedTree.size(), topLevel.size() + 1 - kExcludedCategoryNames.size())
            << "the sandbox offers all six excluded names";

    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(view.Texts(view.TopNodes()), expectedTree);
    const std::vector<TreeNode> tops = view.TopNodes();
    EXPECT_TRUE(view.Children(tops.front()).empty());
    for (std::size_t i = 1; i < tops.size(); ++i) {
        EXPECT_EQ(view.Texts(view.Children(tops[i])), std::vector<std::string>{""});
    }
    EXPECT_EQ(view.lowestCreditIndex, 0);
    EXPECT_EQ(view.highestCreditIndex, 19);
    EXPECT_EQ(view.categoryName, "所有类目");
    ASSERT_TRUE(view.warnings.empty()) << view.warnings[0].text;
    EXPECT_EQ(view.captions.back(), form->WindowCaption());
    // Seller credit is offered only where the member lookup tells it.
    EXPECT_EQ(view.creditListsShown, row.userLookup.has_value());
    EXPECT_TRUE(view.keywordButtonShown);

    // The categories, fetched beside the search; one item search, and one member lookup for the
    // whole page where there is one.
    std::vector<std::string> gatewayCalls = GatewayCalls();
    EXPECT_EQ(std::erase(gatewayCalls, std::string(kCategories)), 1u);
    std::vector<std::string> calls{row.itemSearch};
    if (row.userLookup) {
        calls.push_back(*row.userLookup);
    }
    EXPECT_EQ(gatewayCalls, calls);
    if (relay) {
        // The program's calls went through the relay, which signed them (the sandbox refuses a
        // request without a good signature).
        HttpClient http;
        const std::string metrics = http.Get(relay->Url() + "metrics");
        EXPECT_NE(metrics.find("{method=\"" + row.itemSearch + "\",outcome=\"miss\"} 1"),
                  std::string::npos)
                << metrics;
        EXPECT_NE(LastItemSearch().count("sign"), 0u);
    }

    const auto search = LastItemSearch();
    EXPECT_EQ(search.at("page_no"), "1");
    EXPECT_EQ(search.at("format"), row.answerFormat);
    EXPECT_EQ(search.at(row.publisherParam), row.publisherValue);
    for (const std::string &name : CriteriaParams()) {
        const auto sent = std::find_if(row.openingSearch.begin(),
                                       row.openingSearch.end(),
                                       [&](const auto &param) { return param.first == name; });
        if (sent != row.openingSearch.end()) {
            EXPECT_EQ(search.count(name) ? search.at(name) : "(absent)", sent->second) << name;
        } else {
            EXPECT_EQ(search.count(name), 0u) << name;
        }
    }
    if (row.fixedTime) {
        EXPECT_EQ(search.at("timestamp"), *row.fixedTime);
    } else {
        EXPECT_NE(search.at("timestamp"), TaobaokeItemTraits::kFixedTimestamp);
    }

    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(view.pages[0], EmptyResultsPage());
    const std::string &page = view.pages[1];
    EXPECT_EQ(BlockCount(page), 40u);
    EXPECT_TRUE(page.ends_with(std::string(PagerLinks) + std::string(PageTail)));
    ExpectBlocksShowTheirSellers(page);
    // A place of state and city shows them joined; no place is left empty.
    EXPECT_NE(page.find("所在地：浙江"), std::string::npos);
    EXPECT_EQ(page.find("所在地：浙江 "), std::string::npos);
    EXPECT_EQ(page.find("所在地：</div>"), std::string::npos);
    EXPECT_EQ(page.find("所在地：<br>"), std::string::npos);
    if (row.userLookup) {
        // The page's nicks in the order of the rows, duplicates kept.
        std::string nickList;
        for (const std::string &nick : SellerNicks(page)) {
            nickList += nick + ",";
        }
        EXPECT_EQ(RequestsOf(*row.userLookup).at(0).params.at("nicks"), nickList);
    } else {
        EXPECT_NE(page.find("<img src=\"\"></div>"), std::string::npos);
        EXPECT_EQ(page.find("newrank"), std::string::npos) << "a badge without a lookup";
    }
}

TEST_P(Form1DialectTest, EveryCriterionReachesTheRequest)
{
    StartAndSearch();

    // The window shows the entries that send a value and hides the others (no flags: all shown).
    EXPECT_TRUE(view.sortShown.empty() || view.sortShown.size() == view.sortEntries.size());
    EXPECT_TRUE(view.locationShown.empty()
                || view.locationShown.size() == view.locationEntries.size());
    const auto shown = [](const std::vector<bool> &flags, int index) {
        return flags.empty() || flags.at(index);
    };
    for (const ListEntryValue &entry : row.sortOrders) {
        EXPECT_EQ(shown(view.sortShown, entry.index), entry.value.has_value())
                << view.sortEntries[entry.index];
    }
    for (const ListEntryValue &entry : row.places) {
        EXPECT_EQ(shown(view.locationShown, entry.index), entry.value.has_value())
                << view.locationEntries[entry.index];
    }

    using Params = std::map<std::string, std::optional<std::string>>;

    struct Case
    {
        std::string name;
        std::function<void()> set;
        Params expected; // nullopt: the parameter is not sent
    };

    const auto credit = [&](const char *code) {
        return row.userLookup ? std::optional<std::string>(code) : std::nullopt;
    };
    std::vector<Case> cases{
            {"keyword in all categories",
             [&] { view.keyword = "连衣裙"; },
             {{row.keywordParam, "连衣裙"}, {row.categoryParam, row.allCategories}}},
            {"all places",
             [&] {
                 view.locationIndex = 0;
                 view.locationText = "所有地区";
             },
             {{row.areaParam, std::nullopt}}},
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
             {{"start_credit", credit("4heart")}, {"end_credit", credit("1goldencrown")}}},
    };
    // A hidden entry, were it chosen all the same, sends nothing.
    for (const ListEntryValue &entry : row.places) {
        const std::string text = view.locationEntries[entry.index];
        cases.push_back({"place " + text,
                         [this, index = entry.index, text] {
                             view.locationIndex = index;
                             view.locationText = text;
                         },
                         {{row.areaParam, entry.value}}});
    }
    for (const ListEntryValue &entry : row.sortOrders) {
        cases.push_back({"sort " + view.sortEntries[entry.index],
                         [this, index = entry.index] { view.sortIndex = index; },
                         {{"sort", entry.value}}});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = RequestsOf(row.itemSearch).size();
        c.set();
        form->Button1Click();
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(RequestsOf(row.itemSearch).size(), before + 1);
        EXPECT_TRUE(view.warnings.empty());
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
    EXPECT_EQ(search.at(row.categoryParam), "1512");
    EXPECT_EQ(search.count(row.keywordParam), 0u);
    EXPECT_EQ(search.at("page_no"), "1");
    EXPECT_EQ(view.keyword, "");
    EXPECT_EQ(view.categoryName, "手机");
}

TEST_P(Form1DialectTest, PageLinksTurnThePage)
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

    const std::size_t searches = RequestsOf(row.itemSearch).size();
    const std::size_t pages = view.pages.size();
    EXPECT_EQ(follow("http://back/"), "1"); // page 1: nothing happens
    EXPECT_EQ(RequestsOf(row.itemSearch).size(), searches);
    EXPECT_EQ(view.pages.size(), pages);

    follow("http://next/");
    form->Button1Click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LastItemSearch().at("page_no"), "1");
}

TEST_P(Form1DialectTest, HostileSellersShowAsTextAndTheirLinksReachTheirShops)
{
    SandboxOptions options;
    options.hostileSellers = true;
    StartAndSearch(options);
    ASSERT_EQ(view.pages.size(), 2u);
    const std::string &page = view.pages[1];
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    ExpectBlocksShowTheirSellers(page);

    const std::vector<LinkedSeller> sellers = LinkedSellers(page);

    struct Hostile
    {
        const char *nick;
        const char *shown; // the link's text
    };

    for (const Hostile &hostile :
         {Hostile{"张三", "张三"},
          Hostile{"Abc Shop", "Abc Shop"},
          Hostile{"a/b&c?d#e%f", "a/b&amp;c?d#e%f"},
          Hostile{"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
          Hostile{"\"><img src=x onerror=alert(1)>",
                  "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"}}) {
        SCOPED_TRACE(hostile.nick);
        const auto linked = std::find_if(sellers.begin(), sellers.end(), [&](const auto &seller) {
            return seller.nick == hostile.nick;
        });
        ASSERT_NE(linked, sellers.end());
        EXPECT_NE(page.find(std::string(">") + hostile.shown + "</a>"), std::string::npos);

        // The link as the page carries it: the shop lookup finds the shop id for the converter,
        // or the converter takes the seller id the link carries.
        sandbox->ClearRequests();
        const std::size_t opened = view.openedUrls.size();
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(linked->nick, linked->sellerId), cancel);
        EXPECT_TRUE(cancel);
        ASSERT_TRUE(view.PumpUntil([&] { return view.openedUrls.size() > opened; }));
        ASSERT_TRUE(WaitIdle());
        std::vector<std::string> calls{row.shopLink};
        if (row.shopLookup) {
            calls.insert(calls.begin(), *row.shopLookup);
            EXPECT_EQ(RequestsOf(*row.shopLookup).at(0).params.at("nick"), hostile.nick);
        }
        EXPECT_EQ(GatewayCalls(), calls);
        const Seller &seller = *TheCatalogue(true).FindSellerByNick(hostile.nick);
        const auto links = RequestsOf(row.shopLink);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].params.at(row.shopLinkInput),
                  std::to_string(row.shopLookup ? seller.sid : seller.userId));
        EXPECT_EQ(links[0].params.at(row.publisherParam), row.publisherValue);
        ASSERT_EQ(view.openedUrls.size(), opened + 1);
        EXPECT_TRUE(view.openedUrls.back().starts_with(sandbox->SiteRoot()))
                << view.openedUrls.back();
    }
    EXPECT_FALSE(form->IsSearching());
}

TEST_P(Form1DialectTest, KeywordButtonOpensTheKeywordPage)
{
    StartAndSearch();
    const std::size_t before = sandbox->Requests().size();
    form->Button2Click();
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].text, "请输入关键字");
    EXPECT_EQ(sandbox->Requests().size(), before);
    EXPECT_TRUE(view.openedUrls.empty());

    view.keyword = "连衣裙 红色";
    form->Button2Click();
    ASSERT_TRUE(view.PumpUntil([this] { return !view.openedUrls.empty(); }));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(view.openedUrls.size(), 1u);
    if (row.keywordLink) {
        const auto requests = RequestsOf(*row.keywordLink);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].params.at("q"), "连衣裙 红色");
        EXPECT_EQ(requests[0].params.at(row.publisherParam), row.publisherValue);
        EXPECT_TRUE(view.openedUrls[0].starts_with(sandbox->SiteRoot())) << view.openedUrls[0];
    } else {
        // The document's address with the keyword and the publisher id, without a request.
        EXPECT_EQ(sandbox->Requests().size(), before);
        EXPECT_EQ(view.openedUrls[0],
                  sandbox->SearchPage() + "?q=%E8%BF%9E%E8%A1%A3%E8%A3%99%20%E7%BA%A2%E8%89%B2&pid="
                          + sandbox->PublisherId());
        EXPECT_TRUE(sandbox->PublisherId().ends_with("_" + row.publisherValue));
    }
    EXPECT_EQ(view.warnings.size(), 1u);
}

// A document whose sections name no gateway: every request goes to the deployment's, not to the
// one the clients were built with.
TEST_P(Form1DialectTest, SectionsWithoutAGatewayUseTheDeploymentsGateway)
{
    const TemporaryFile document(
            FillConfigPlaceholders(TemplateOf(row.dialect), {"@APP_KEY@", "@APP_SECRET@", ""}));
    SandboxOptions options;
    options.configDocumentFile = document.Path();
    StartSandbox(options);
    deployment.gatewayUrl = sandbox->GatewayUrl();
    CreateForm();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(view.pages.size(), 2u);
    const std::vector<LinkedSeller> sellers = LinkedSellers(view.pages[1]);
    ASSERT_FALSE(sellers.empty());

    view.keyword = "连衣裙";
    form->Button2Click();
    ASSERT_TRUE(WaitIdle());
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(MakeSellerLink(sellers[0].nick, sellers[0].sellerId), cancel);
    ASSERT_TRUE(view.PumpUntil([this] { return view.openedUrls.size() == 2; }));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> methods{kCategories, row.itemSearch, row.shopLink};
    for (const auto &method : {row.userLookup, row.keywordLink, row.shopLookup}) {
        if (method) {
            methods.push_back(*method);
        }
    }
    for (const std::string &method : methods) {
        EXPECT_EQ(RequestsOf(method).size(), 1u) << method;
    }
    EXPECT_EQ(GatewayCalls().size(), methods.size());
    EXPECT_EQ(view.openedUrls.size(), 2u);
}

TEST_P(Form1DialectTest, ANodeLoadsAtMostSixtySubCategoriesOnce)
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

// Both dialects, and today's through the publisher's relay.
std::vector<DialectRow> FormRows()
{
    std::vector<DialectRow> rows = DialectRows();
    DialectRow relayed = RowOf(Dialect::Today);
    relayed.name = "TodayThroughTheRelay";
    relayed.viaRelay = true;
    rows.push_back(relayed);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         Form1DialectTest,
                         testing::ValuesIn(FormRows()),
                         DialectCaseName);

// The marketplace of 2010 alone.
class Form1SandboxTest : public DialectFormTest
{
protected:
    Form1SandboxTest()
        : DialectFormTest(RowOf(Dialect::Of2010))
    {}
};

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

// Today's marketplace alone.
class Form1TodayTest : public DialectFormTest
{
protected:
    Form1TodayTest()
        : DialectFormTest(RowOf(Dialect::Today))
    {}
};

// Today's item search answers in the format the document asks for; the template asks for JSON,
// and an answer in XML shows the same rows.
TEST_F(Form1TodayTest, TheItemSearchAnsweredInXmlShowsItsRows)
{
    std::string text(TodayConfigTemplate());
    const std::string json = "<format>json</format>";
    const std::size_t format = text.find(json);
    ASSERT_NE(format, std::string::npos);
    ASSERT_NE(text.find(row.itemSearch), std::string::npos);
    ASSERT_LT(text.find(row.itemSearch), format) << "the item search's section comes first";
    text.replace(format, json.size(), "<format>xml</format>");
    const TemporaryFile document(text);
    SandboxOptions options;
    options.configDocumentFile = document.Path();
    StartAndSearch(options);

    ASSERT_TRUE(view.warnings.empty()) << view.warnings[0].text;
    EXPECT_EQ(LastItemSearch().at("format"), "xml");
    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(BlockCount(view.pages[1]), 40u);
    ExpectBlocksShowTheirSellers(view.pages[1]);
}

// A document that opens addresses of its own in place of the converter and the keyword method:
// the shop's address with the seller's id in a path segment, and the search page without a scheme.
// A seller link whose id would climb the shop's path opens nothing; what opens is always on the
// template's host, under its path.
TEST_F(Form1TodayTest, TheDocumentsAddressesOpenWithTheirValuesInsideThem)
{
    std::string text(TodayConfigTemplate());
    const auto replace = [&text](const std::string &from, const std::string &to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("<enabled></enabled>\n      <address></address>",
            "<enabled>no</enabled>\n      "
            "<address>https://shop.example.com/shop/{seller_id}/index.htm</address>");
    replace("<address>@SEARCH_PAGE@?q={keyword}&amp;pid={pid}</address>",
            "<address>//s.example.com/s?q={keyword}</address>");
    const TemporaryFile document(text);
    SandboxOptions options;
    options.configDocumentFile = document.Path();
    StartAndSearch(options);
    ASSERT_EQ(view.pages.size(), 2u);
    const std::vector<LinkedSeller> sellers = LinkedSellers(view.pages[1]);
    ASSERT_FALSE(sellers.empty());
    ASSERT_FALSE(sellers[0].sellerId.empty());

    struct Case
    {
        std::string sellerId;
        std::string opened; // empty: nothing opens
    };

    const Case cases[] = {
            {sellers[0].sellerId,
             "https://shop.example.com/shop/" + sellers[0].sellerId + "/index.htm"},
            {"..", ""},
            {".", ""},
            {"%2e%2E", ""},
            {"../../x", "https://shop.example.com/shop/..%2F..%2Fx/index.htm"},
            {std::string(70, 'S'),
             "https://shop.example.com/shop/" + std::string(70, 'S') + "/index.htm"},
    };
    const std::size_t requests = sandbox->Requests().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sellerId);
        view.openedUrls.clear();
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(sellers[0].nick, c.sellerId), cancel);
        EXPECT_TRUE(cancel);
        view.PumpPending();
        EXPECT_EQ(view.openedUrls,
                  c.opened.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{c.opened});
    }

    view.openedUrls.clear();
    view.keyword = "连衣裙";
    form->Button2Click();
    view.PumpPending();
    EXPECT_EQ(view.openedUrls,
              std::vector<std::string>{"https://s.example.com/s?q=%E8%BF%9E%E8%A1%A3%E8%A3%99"});
    EXPECT_EQ(sandbox->Requests().size(), requests)
            << "an address of the document needs no request";
    EXPECT_TRUE(view.warnings.empty());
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
