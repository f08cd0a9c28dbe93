/*
 * Runs the program's own clients against an in-process sandbox server, from loading their
 * configuration to following the links they return. For each test the fixture starts a sandbox,
 * and SetUp reads the key and secret from the configuration document the sandbox serves. A test
 * then loads one client's section records from that document, adds the credentials, and calls
 * Query; the tests expect 1 before they read the rows pointer that Query sets. Later steps take
 * values from earlier answers: item sellers feed the user lookup, and a shop's sid feeds the
 * affiliate link. Two separate tests check the sandbox's record of requests and a tester-supplied
 * configuration file with placeholders.
 */
#include "clients/HttpClient.h"
#include "config/XMLData.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace velmora {

namespace {

// Top-level category names that the category test requires to be present in the list.
const std::set<std::string> kExcludedNames{"腾讯QQ专区",
                                           "网游装备/游戏币/帐号/代练",
                                           "IP卡/网络电话/手机号码",
                                           "网络游戏点卡",
                                           "移动/联通/小灵通充值中心",
                                           "世博会特许商品"};

// The six clients with the records the program would have: key and secret from the sandbox's
// configuration document, every section loaded from it.
class ClientRoundTripTest : public testing::Test
{
protected:
    // Every test depends on m_key and m_secret, so a failed load stops the test here; LoadKeys is
    // expected to return 1.
    void SetUp() override
    {
        ASSERT_EQ(m_config.LoadKeys(m_sandbox.ConfigUrl(), m_key, m_secret), 1);
    }

    // Takes the loaded conditions by value and returns them with the key and secret added, so the
    // method and other fields read from the document are kept.
    template <class Conditions>
    Conditions WithCredentials(Conditions conditions) const
    {
        conditions.app_key = m_key;
        conditions.app_secret = m_secret;
        return conditions;
    }

    // Queries the first page of items for category 0, sorted by commission count, as the publisher
    // velmorapub. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions returning void. A failed query yields an empty vector.
    std::vector<TaobaokeItemInfo> FirstItems()
    {
        Records<TaobaokeItemTraits> itemRecords;
        // The structured binding gives references into itemRecords, so assigning to conditions
        // changes the record itself; the extra member is unused here.
        [[maybe_unused]] auto &[conditions, info, name, xml, itemExtra] = itemRecords;
        m_config.Load(itemRecords);
        conditions = WithCredentials(conditions);
        conditions.nick = "velmorapub";
        conditions.cid = "0";
        conditions.sort = "commissionNum_desc";
        conditions.page_no = "1";
        TTaobaokeItem client;
        const ATaobaokeItemInfo *rows = nullptr;
        EXPECT_EQ(client.Query(conditions, info, name, xml, rows), 1);
        return rows ? FilledRows(*rows) : std::vector<TaobaokeItemInfo>{};
    }

    // Constructed with the fixture, before SetUp, so ConfigUrl is already serving when the keys
    // are loaded.
    SandboxServer m_sandbox{QuietOptions()};
    TXMLData m_config;
    std::string m_key;
    std::string m_secret;
};

// A client's records as the reader fills them from its section.
template <class Traits>
Records<Traits> Loaded(TXMLData &config)
{
    // Returns the records filled from this client's section; config must already have loaded the
    // keys so it knows the document.
    Records<Traits> records;
    config.Load(records);
    return records;
}

// The reader finds every section of the served document where it looks: each section's method
// and gateway, and the nested and renamed elements, come from the document, not from defaults.
TEST_F(ClientRoundTripTest, TheReaderLoadsTheKeysAndEverySectionFromTheServedDocument)
{
    // The loaded credentials must match the ones the sandbox issued, and the secret must be 32
    // characters long.
    EXPECT_EQ(m_key, m_sandbox.AppKey());
    EXPECT_EQ(m_secret, m_sandbox.AppSecret());
    EXPECT_EQ(m_secret.size(), 32u);
    const std::string gateway = m_sandbox.GatewayUrl();

    const auto item = Loaded<TaobaokeItemTraits>(m_config);
    const auto users = Loaded<TaobaoUsersTraits>(m_config);
    const auto cats = Loaded<TaobaoCatsTraits>(m_config);
    const auto shop = Loaded<TaobaoShopTraits>(m_config);
    const auto link = Loaded<TaobaokeShopTraits>(m_config);
    const auto listurl = Loaded<TaobaokeListurlTraits>(m_config);

    // Each entry holds a reference to a field of the records loaded above, which outlive the
    // table, along with the value the document must have given it.
    const struct
    {
        const char *what;
        const std::string &loaded;
        std::string expected;
    } values[] = {
            {"item.conditions.method", item.conditions.method, "taobao.taobaoke.items.get"},
            {"item.name.gateway_url", item.name.gateway_url, gateway},
            {"item.name.start_commissionNum", item.name.start_commissionNum, "start_commissionNum"},
            {"item.name.is_guarantee", item.name.is_guarantee, "is_guarantee"},
            {"item.info.commission_volume", item.info.commission_volume, "commission_volume"},
            {"item.xml.total_results", item.xml.total_results, "total_results"},
            {"users.conditions.method", users.conditions.method, "taobao.users.get"},
            {"users.name.gateway_url", users.name.gateway_url, gateway},
            {"users.info.buyer_credit.level", users.info.buyer_credit.level, "level"},
            {"users.info.buyer_credit.total_num", users.info.buyer_credit.total_num, "total_num"},
            {"users.xml.seller_credit", users.xml.seller_credit, "seller_credit"},
            {"cats.conditions.method", cats.conditions.method, "taobao.itemcats.get"},
            {"cats.name.gateway_url", cats.name.gateway_url, gateway},
            {"cats.name.parent_cid", cats.name.parent_cid, "parent_cid"},
            {"cats.xml.item_cats", cats.xml.item_cats, "item_cats"},
            {"shop.conditions.method", shop.conditions.method, "taobao.shop.get"},
            {"shop.name.gateway_url", shop.name.gateway_url, gateway},
            {"shop.info.sid", shop.info.sid, "sid"},
            {"shop.info.desc", shop.info.desc, ""},
            {"shop.xml.shop", shop.xml.shop, "shop"},
            {"link.conditions.method", link.conditions.method, "taobao.taobaoke.shops.convert"},
            {"link.name.gateway_url", link.name.gateway_url, gateway},
            {"link.name.sids", link.name.sids, "sids"},
            {"link.xml.taobaoke_shops", link.xml.taobaoke_shops, "taobaoke_shops"},
            {"listurl.conditions.method", listurl.conditions.method, "taobao.taobaoke.listurl.get"},
            {"listurl.name.gateway_url", listurl.name.gateway_url, gateway},
            {"listurl.name.q", listurl.name.q, "q"},
            {"listurl.info.keyword_click_url", listurl.info.keyword_click_url, "keyword_click_url"},
            {"listurl.xml.taobaoke_item", listurl.xml.taobaoke_item, "taobaoke_item"},
    };

    // The label names the failing field, since all entries share one loop.
    for (const auto &value : values) {
        EXPECT_EQ(value.loaded, value.expected) << value.what;
    }
}

// Rows with an empty name are skipped as unused slots of the results table; every filled row must
// be top-level, with parent_cid "0".
TEST_F(ClientRoundTripTest, TopLevelCategoriesAndALargeSubCategoryList)
{
    Records<TaobaoCatsTraits> catsRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, catsExtra] = catsRecords;
    m_config.Load(catsRecords);
    conditions = WithCredentials(conditions);
    TTaobaoCats client;
    const ATaobaoCatsInfo *rows = nullptr;
    ASSERT_EQ(client.Query(conditions, info, name, xml, rows), 1);
    std::set<std::string> names;
    for (const TaobaoCatsInfo &row : *rows) {
        if (!row.name.empty()) {
            names.insert(row.name);
            EXPECT_EQ(row.parent_cid, "0");
        }
    }
    // There must be exactly 60 distinct names, including the excluded-looking ones, while the
    // catch-all "所有类目" must not appear.
    EXPECT_EQ(names.size(), 60u);
    EXPECT_TRUE(names.contains("手机"));
    EXPECT_FALSE(names.contains("所有类目"));
    for (const std::string &excluded : kExcludedNames) {
        EXPECT_TRUE(names.contains(excluded)) << excluded;
    }
    // The first row is fixed: its name, cid 14, and is_parent "true" are all checked.
    EXPECT_EQ(rows->front().name, "数码相机/摄像机/摄影器材");
    EXPECT_EQ(rows->front().cid, "14");
    EXPECT_EQ(rows->front().is_parent, "true");

    // The same client and records are reused, with only parent_cid changed for this second query.
    conditions.parent_cid = "21"; // more sub-categories than the table holds
    ASSERT_EQ(client.Query(conditions, info, name, xml, rows), 1);
    // Every row, up to the last, must be a filled child of 21 that is not itself a parent, so the
    // answer fills the whole table with no empty slots.
    EXPECT_TRUE(std::ranges::all_of(*rows, [](const TaobaoCatsInfo &row) {
        return !row.name.empty() && row.parent_cid == "21" && row.is_parent == "false";
    }));
}

// Collects the nicks in item order as a comma-separated list ending in a comma, and keeps the
// distinct ones in order of first appearance.
TEST_F(ClientRoundTripTest, ItemsThenTheirSellersInOneLookup)
{
    const auto items = FirstItems();
    ASSERT_EQ(items.size(), 40u);
    std::string nicks;
    std::vector<std::string> distinct;
    for (const auto &item : items) {
        // Each click URL must be at least 100 characters long, and every picture must be served
        // from the sandbox's site root.
        EXPECT_GE(item.click_url.size(), 100u) << item.click_url;
        EXPECT_TRUE(item.pic_url.starts_with(m_sandbox.SiteRoot())) << item.pic_url;
        EXPECT_FALSE(item.commission.empty());
        EXPECT_FALSE(item.commission_rate.empty());
        EXPECT_FALSE(item.commission_num.empty());
        EXPECT_FALSE(item.commission_volume.empty());
        nicks += item.nick + ",";
        if (std::ranges::find(distinct, item.nick) == distinct.end()) {
            distinct.push_back(item.nick);
        }
    }
    // The list ends with a nick that already appears and one that is unknown, followed by a comma.
    nicks += items.front().nick + ",tb_nobody_known,"; // a repeat and an unknown nick

    Records<TaobaoUsersTraits> usersRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, usersExtra] = usersRecords;
    m_config.Load(usersRecords);
    conditions = WithCredentials(conditions);
    conditions.nicks = nicks;
    TTaobaoUsers client;
    const ATaobaoUsersInfo *rows = nullptr;
    // The answer must hold one member per distinct known nick, in order of first appearance, with
    // the repeat and the unknown nick dropped.
    ASSERT_EQ(client.Query(conditions, info, name, xml, rows), 1);
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const TaobaoUsersInfo &row = (*rows)[i];
        EXPECT_EQ(row.nick, distinct[i]);
        EXPECT_FALSE(row.created.empty());
        EXPECT_FALSE(row.city.empty());
        // A seller credit level must parse as an integer between 1 and 20.
        const int level = std::stoi(row.seller_credit.level);
        EXPECT_GE(level, 1);
        EXPECT_LE(level, 20);
        // When either the state or the city is 北京, the two must be equal.
        if (row.state == "北京" || row.city == "北京") {
            EXPECT_EQ(row.state, row.city);
        }
    }
    // The slot right after the last distinct nick must be empty, so no extra member was returned.
    EXPECT_TRUE((*rows)[distinct.size()].created.empty()) << "one member per distinct known nick";
}

// Looks up the first item's seller's shop, converts its sid into an affiliate link as velmorapub,
// then fetches that link over HTTP. The fetched page must name the shop's title.
TEST_F(ClientRoundTripTest, ASellerShopAndItsAffiliateLinkLeadToTheShopPage)
{
    const auto items = FirstItems();
    ASSERT_FALSE(items.empty());

    Records<TaobaoShopTraits> shopRecords;
    [[maybe_unused]] auto &[shopConditions, shopInfo, shopName, shopXml, shopExtra] = shopRecords;
    m_config.Load(shopRecords);
    shopConditions = WithCredentials(shopConditions);
    shopConditions.nick = items.front().nick;
    TTaobaoShop shopClient;
    const TaobaoShopInfo *shop = nullptr;
    ASSERT_EQ(shopClient.Query(shopConditions, shopInfo, shopName, shopXml, shop), 1);
    EXPECT_EQ(shop->nick, items.front().nick);
    ASSERT_FALSE(shop->sid.empty());
    EXPECT_FALSE(shop->title.empty());

    Records<TaobaokeShopTraits> linkRecords;
    [[maybe_unused]] auto &[linkConditions, linkInfo, linkName, linkXml, linkExtra] = linkRecords;
    m_config.Load(linkRecords);
    linkConditions = WithCredentials(linkConditions);
    linkConditions.nick = "velmorapub";
    linkConditions.sids = shop->sid;
    TTaobaokeShop linkClient;
    const ATaobaokeShopInfo *links = nullptr;
    ASSERT_EQ(linkClient.Query(linkConditions, linkInfo, linkName, linkXml, links), 1);
    EXPECT_EQ((*links)[0].shop_title, shop->title);
    // Only one sid was sent, so the second link slot must stay empty.
    EXPECT_TRUE((*links)[1].click_url.empty());

    HttpClient http;
    const std::string page = http.Get((*links)[0].click_url);
    EXPECT_NE(page.find(shop->title), std::string::npos);
}

// The keyword link must point into the sandbox's search path, and the page it leads to must show a
// search for 手机.
TEST_F(ClientRoundTripTest, AKeywordLinkLeadsToTheSearchPage)
{
    Records<TaobaokeListurlTraits> listurlRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, listurlExtra] = listurlRecords;
    m_config.Load(listurlRecords);
    conditions = WithCredentials(conditions);
    conditions.nick = "velmorapub";
    conditions.q = "手机";
    TTaobaokeListurl client;
    const TaobaokeListurlInfo *link = nullptr;
    ASSERT_EQ(client.Query(conditions, info, name, xml, link), 1);
    ASSERT_TRUE(link->keyword_click_url.starts_with(m_sandbox.SiteRoot() + "search?"))
            << link->keyword_click_url;
    HttpClient http;
    const std::string page = http.Get(link->keyword_click_url);
    EXPECT_NE(page.find("搜索：手机"), std::string::npos);
}

// The first item's link must lead to a page that shows its price and its 160x160 picture.
TEST_F(ClientRoundTripTest, AnItemLinkLeadsToItsItemPage)
{
    const auto items = FirstItems();
    ASSERT_FALSE(items.empty());
    HttpClient http;
    const std::string page = http.Get(items.front().click_url);
    EXPECT_NE(page.find(items.front().price), std::string::npos);
    EXPECT_NE(page.find(items.front().pic_url + "_160x160.jpg"), std::string::npos);
}

// The users query is expected to return 0, since no member is known by that nick in this setup.
// The sandbox still records the call, with its parameters decoded back to the original text.
// ClearRequests then empties that record.
TEST(ClientRoundTripRecordsTest, EveryRequestIsRecordedWithItsDecodedParameters)
{
    SandboxServer sandbox(QuietOptions());
    ClientRecords records = RecordsFor(sandbox);
    records.usersConditions.nicks = "张三,";
    TTaobaoUsers client;
    const ATaobaoUsersInfo *rows = nullptr;
    // Empty info and xml records are passed in place of loaded ones.
    EXPECT_EQ(client.Query(records.usersConditions, {}, records.usersName, {}, rows), 0)
            << "no such member without the hostile sellers";
    const auto requests = sandbox.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/router/rest");
    EXPECT_EQ(requests[0].method, "taobao.users.get");
    EXPECT_EQ(requests[0].params.at("nicks"), "张三,");
    EXPECT_EQ(requests[0].status, 200);
    sandbox.ClearRequests();
    EXPECT_TRUE(sandbox.Requests().empty());
}

} // namespace

namespace {

// A tester's configuration file may hold placeholders, which the sandbox replaces with its own
// key, secret, and gateway URL when it serves the file; elements the tester names, such as
// parent_cid, are passed through unchanged.
TEST(TestersConfigurationTest, IsServedWithThePlaceholdersFilled)
{
    const std::string path = testing::TempDir() + "velmora-sandbox-config.xml";
    {
        // The inner scope closes the stream, so the file is flushed before the sandbox reads it.
        std::ofstream file(path);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?><c><api><app_key>@APP_KEY@</app_key>"
                "<app_sec>@APP_SECRET@</app_sec></api><TaobaoCats><name><http>@GATEWAY_URL@</http>"
                "<parent_cid>parent</parent_cid></name></TaobaoCats></c>";
    }
    SandboxOptions options = QuietOptions();
    options.configDocumentFile = path;
    SandboxServer sandbox(options);
    TXMLData config;
    std::string key;
    std::string secret;
    ASSERT_EQ(config.LoadKeys(sandbox.ConfigUrl(), key, secret), 1);
    EXPECT_EQ(key, sandbox.AppKey());
    EXPECT_EQ(secret, sandbox.AppSecret());
    Records<TaobaoCatsTraits> catsRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, catsExtra] = catsRecords;
    config.Load(catsRecords);
    EXPECT_EQ(name.gateway_url, sandbox.GatewayUrl());
    EXPECT_EQ(name.parent_cid, "parent");

    options.configDocumentFile = path + ".missing";
    // A configuration file that does not exist stops the sandbox at construction with a
    // runtime_error.
    EXPECT_THROW(SandboxServer{options}, std::runtime_error);
}

} // namespace

} // namespace velmora
