// The remote configuration reader against documents served over real HTTP.

#include "config/SectionTables.h"
#include "config/XMLData.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

class XMLDataTest : public testing::Test
{
protected:
    int Load(const std::string &document)
    {
        server.SetBody(document);
        return reader.LoadKeys(server.BaseUrl() + "/taoke/a/b/api.php", key, secret);
    }

    LoopbackServer server;
    TXMLData reader;
    std::string key = "old key";
    std::string secret = "old secret";
};

// One record field and the element below its section that fills it; an empty element: no element
// fills the field, so it keeps the caller's value.
struct Mapped
{
    std::string_view element;
    std::string *field;
};

struct Section
{
    std::string name;
    std::vector<Mapped> fields;
    std::function<void()> load;
    std::function<ConfigSectionTable()> table; // the reader's table over the same records
};

// The value of each leaf of the full document: its own path, so that every leaf is distinct.
std::string LeafValue(const std::string &section, std::string_view element)
{
    return section + "/" + std::string(element);
}

struct Element
{
    std::string name;
    std::string text;
    std::vector<Element> children;
};

void Insert(Element &parent, std::string_view path, const std::string &text)
{
    const auto slash = path.find('/');
    const std::string name(path.substr(0, slash));
    auto found = std::ranges::find(parent.children, name, &Element::name);
    if (found == parent.children.end()) {
        parent.children.push_back({name, "", {}});
        found = std::prev(parent.children.end());
    }
    if (slash == std::string_view::npos) {
        found->text = text;
    } else {
        Insert(*found, path.substr(slash + 1), text);
    }
}

std::string Written(const Element &element)
{
    std::string children;
    for (const Element &child : element.children) {
        children += "\n" + Written(child);
    }
    return "<" + element.name + ">" + element.text + children + "</" + element.name + ">";
}

// A document holding the api keys and every mapped element of the sections, each with its
// LeafValue, pretty-printed and followed by a comment as the publisher serves it.
std::string FullDocument(const std::vector<Section> &sections)
{
    Element root{"config", "", {}};
    Insert(root, "api/app_key", "api/app_key");
    Insert(root, "api/app_sec", "api/app_sec");
    for (const Section &section : sections) {
        for (const Mapped &mapped : section.fields) {
            if (!mapped.element.empty()) {
                Insert(root,
                       section.name + "/" + std::string(mapped.element),
                       LeafValue(section.name, mapped.element));
            }
        }
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Written(root)
            + "\n<!-- served by the publisher -->";
}

template <class Conditions, class Info, class Name, class XML>
struct Records
{
    Conditions c;
    Info i;
    Name n;
    XML x;
};

// Every field of the six clients' records, each with the element that fills it or none.
class FullDocumentTest : public XMLDataTest
{
protected:
    std::vector<Section> Sections()
    {
        return {
                {"TaobaokeItem",
                 ItemFields(),
                 [this] { LoadInto(item, &TXMLData::LoadTaobaokeItem); },
                 [this] {
                     return TableOf(item);
                 }},
                {"TaobaoUsers",
                 UsersFields(),
                 [this] { LoadInto(users, &TXMLData::LoadTaobaoUsers); },
                 [this] {
                     return TableOf(users);
                 }},
                {"TaobaoCats",
                 CatsFields(),
                 [this] { LoadInto(cats, &TXMLData::LoadTaobaoCats); },
                 [this] {
                     return TableOf(cats);
                 }},
                {"TaobaoShop",
                 ShopFields(),
                 [this] { LoadInto(shop, &TXMLData::LoadTaobaoShop); },
                 [this] {
                     return TableOf(shop);
                 }},
                {"TaobaokeShop",
                 ShopLinkFields(),
                 [this] { LoadInto(shopLink, &TXMLData::LoadTaobaokeShop); },
                 [this] {
                     return TableOf(shopLink);
                 }},
                {"TaobaokeListurl",
                 ListurlFields(),
                 [this] { LoadInto(listurl, &TXMLData::LoadTaobaokeListurl); },
                 [this] {
                     return TableOf(listurl);
                 }},
        };
    }

    template <class R>
    static ConfigSectionTable TableOf(R &records)
    {
        return MakeSectionTable(records.c, records.i, records.n, records.x);
    }

    template <class R, class C, class I, class N, class X>
    void LoadInto(R &records, void (TXMLData::*load)(C &, I &, N &, X &))
    {
        (reader.*load)(records.c, records.i, records.n, records.x);
    }

    std::vector<Mapped> ItemFields()
    {
        auto &[c, i, n, x] = item;
        return {
                {"cond/v", &c.v},
                {"", &c.cid},
                {"", &c.auto_send},
                {"", &c.area},
                {"", &c.sort},
                {"", &c.nick},
                {"cond/s_num", &c.start_commissionNum},
                {"cond/e_num", &c.end_commissionNum},
                {"cond/s_rate", &c.start_commissionRate},
                {"cond/e_rate", &c.end_commissionRate},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"", &c.keyword},
                {"", &c.start_price},
                {"", &c.end_price},
                {"", &c.page_no},
                {"", &c.start_credit},
                {"", &c.end_credit},
                {"", &c.page_size},
                {"", &c.is_guarantee},
                {"cond/sign_method", &c.sign_method},

                {"back/iid", &i.iid},
                {"back/nick", &i.nick},
                {"back/title", &i.title},
                {"back/price", &i.price},
                {"", &i.total_results},
                {"back/pic_url", &i.pic_url},
                {"back/click_url", &i.click_url},
                {"back/commission", &i.commission},
                {"back/commission_num", &i.commission_num},
                {"back/commission_rate", &i.commission_rate},
                {"back/commission_volume", &i.commission_volume},

                {"name/v", &n.v},
                {"name/cid", &n.cid},
                {"name/auto", &n.auto_send},
                {"name/area", &n.area},
                {"name/sort", &n.sort},
                {"name/nick", &n.nick},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/s_num", &n.start_commissionNum},
                {"name/e_num", &n.end_commissionNum},
                {"name/s_rate", &n.start_commissionRate},
                {"name/e_rate", &n.end_commissionRate},
                {"name/fields", &n.fields},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/keyword", &n.keyword},
                {"name/s_price", &n.start_price},
                {"name/e_price", &n.end_price},
                {"name/page_no", &n.page_no},
                {"name/s_credit", &n.start_credit},
                {"name/e_credit", &n.end_credit},
                {"name/page_size", &n.page_size},
                {"name/guarantee", &n.is_guarantee},
                {"name/sign_method", &n.sign_method},

                {"xmlname/total_results", &x.total_results},
                {"xmlname/taobaoke_items", &x.taobaoke_items},
        };
    }

    std::vector<Mapped> UsersFields()
    {
        auto &[c, i, n, x] = users;
        return {
                {"cond/v", &c.v},
                {"", &c.nicks},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"cond/sign_method", &c.sign_method},

                {"back/sex", &i.sex},
                {"back/nick", &i.nick},
                {"back/city", &i.city},
                {"back/state", &i.state},
                {"back/user_id", &i.user_id},
                {"back/created", &i.created},
                {"back/last_visit", &i.last_visit},
                {"back/buyer_credit/lever", &i.buyer_credit.level},
                {"back/buyer_credit/scord", &i.buyer_credit.score},
                {"back/buyer_credit/good_num", &i.buyer_credit.good_num},
                {"back/buyer_credit/total_num", &i.buyer_credit.total_num},
                {"", &i.seller_credit.level},
                {"", &i.seller_credit.score},
                {"", &i.seller_credit.good_num},
                {"", &i.seller_credit.total_num},

                {"name/v", &n.v},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/nicks", &n.nicks},
                {"name/fields", &n.fields},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/sign_method", &n.sign_method},

                {"xmlname/user", &x.user},
                {"xmlname/users", &x.users},
                {"xmlname/location", &x.location},
                {"xmlname/buyer_credit", &x.buyer_credit},
                {"xmlname/seller_credit", &x.seller_credit},
        };
    }

    std::vector<Mapped> CatsFields()
    {
        auto &[c, i, n, x] = cats;
        return {
                {"cond/v", &c.v},
                {"", &c.cids},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"", &c.parent_cid},
                {"cond/sign_method", &c.sign_method},

                {"back/cid", &i.cid},
                {"back/name", &i.name},
                {"back/status", &i.status},
                {"back/is_parent", &i.is_parent},
                {"back/parent_cid", &i.parent_cid},
                {"back/sort_order", &i.sort_order},

                {"name/v", &n.v},
                {"name/cids", &n.cids},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/fields", &n.fields},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/parent_cid", &n.parent_cid},
                {"name/sign_method", &n.sign_method},

                {"xmlname/item_cat", &x.item_cat},
                {"xmlname/item_cats", &x.item_cats},
        };
    }

    std::vector<Mapped> ShopFields()
    {
        auto &[c, i, n, x] = shop;
        return {
                {"cond/v", &c.v},
                {"", &c.nick},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"cond/sign_method", &c.sign_method},

                {"back/sid", &i.sid},
                {"back/cid", &i.cid},
                {"back/nick", &i.nick},
                {"back/desc", &i.desc},
                {"back/title", &i.title},
                {"back/created", &i.created},
                {"back/bulletin", &i.bulletin},
                {"back/pic_path", &i.pic_path},
                {"back/modified", &i.modified},

                {"name/v", &n.v},
                {"name/nick", &n.nick},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/fields", &n.fields},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/sign_method", &n.sign_method},

                {"xmlname/shop", &x.shop},
        };
    }

    std::vector<Mapped> ShopLinkFields()
    {
        auto &[c, i, n, x] = shopLink;
        return {
                {"cond/v", &c.v},
                {"", &c.nick},
                {"", &c.sids},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"cond/sign_method", &c.sign_method},

                {"back/user_id", &i.user_id},
                {"back/click_url", &i.click_url},
                {"back/shop_title", &i.shop_title},
                {"back/commission_rate", &i.commission_rate},

                {"name/v", &n.v},
                {"name/nick", &n.nick},
                {"name/sids", &n.sids},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/fields", &n.fields},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/sign_method", &n.sign_method},

                {"xmlname/taobaoke_shop", &x.taobaoke_shop},
                {"xmlname/taobaoke_shops", &x.taobaoke_shops},
        };
    }

    std::vector<Mapped> ListurlFields()
    {
        auto &[c, i, n, x] = listurl;
        return {
                {"", &c.q},
                {"cond/v", &c.v},
                {"", &c.nick},
                {"cond/format", &c.format},
                {"cond/method", &c.method},
                {"", &c.app_key},
                {"", &c.app_secret},
                {"cond/sign_method", &c.sign_method},

                {"back/keyword_click_url", &i.keyword_click_url},

                {"name/q", &n.q},
                {"name/v", &n.v},
                {"name/nick", &n.nick},
                {"name/time", &n.timestamp},
                {"name/http", &n.gateway_url},
                {"name/sign", &n.sign},
                {"name/format", &n.format},
                {"name/method", &n.method},
                {"name/app_key", &n.app_key},
                {"name/sign_method", &n.sign_method},

                {"xmlname/taobaoke_item", &x.taobaoke_item},
        };
    }

    Records<TaobaokeItemConditions, TaobaokeItemInfo, TaobaokeItemName, TaobaokeItemXML> item;
    Records<TaobaoUsersConditions, TaobaoUsersInfo, TaobaoUsersName, TaobaoUsersXML> users;
    Records<TaobaoCatsConditions, TaobaoCatsInfo, TaobaoCatsName, TaobaoCatsXML> cats;
    Records<TaobaoShopConditions, TaobaoShopInfo, TaobaoShopName, TaobaoShopXML> shop;
    Records<TaobaokeShopConditions, TaobaokeShopInfo, TaobaokeShopName, TaobaokeShopXML> shopLink;
    Records<TaobaokeListurlConditions, TaobaokeListurlInfo, TaobaokeListurlName, TaobaokeListurlXML>
            listurl;
};

TEST_F(FullDocumentTest, FillsEveryMappedFieldAndNothingElse)
{
    const std::vector<Section> sections = Sections();
    ASSERT_EQ(Load(FullDocument(sections)), 1);
    EXPECT_EQ(key, "api/app_key");
    EXPECT_EQ(secret, "api/app_sec");

    const std::string kCallers = "the caller's value";
    for (const Section &section : sections) {
        for (const Mapped &mapped : section.fields) {
            *mapped.field = kCallers;
        }
        section.load();
        for (std::size_t row = 0; row < section.fields.size(); ++row) {
            const Mapped &mapped = section.fields[row];
            const std::string expected =
                    mapped.element.empty() ? kCallers : LeafValue(section.name, mapped.element);
            EXPECT_EQ(*mapped.field, expected)
                    << section.name << " row " << row << " " << mapped.element;
        }
    }
}

TEST_F(FullDocumentTest, EveryFieldTracesBackToTheElementThatFillsItOrToNone)
{
    for (const Section &section : Sections()) {
        const ConfigSectionTable table = section.table();
        EXPECT_EQ(table.section, section.name);
        for (std::size_t row = 0; row < section.fields.size(); ++row) {
            const Mapped &mapped = section.fields[row];
            const std::string expected =
                    mapped.element.empty() ? "" : section.name + "/" + std::string(mapped.element);
            EXPECT_EQ(ElementPathOf(table, mapped.field), expected)
                    << section.name << " row " << row;
        }
        const std::string elsewhere;
        EXPECT_EQ(ElementPathOf(table, &elsewhere), "") << section.name;
    }
}

TEST_F(XMLDataTest, AMissingChildOfAPresentGroupEmptiesItsField)
{
    ASSERT_EQ(Load("<c><TaobaoUsers><cond><v>2.0</v></cond><xmlname><users>u</users></xmlname>"
                   "</TaobaoUsers></c>"),
              1);
    TaobaoUsersConditions c{.format = "before", .method = "before"};
    TaobaoUsersInfo i{.sex = "kept"};
    TaobaoUsersName n{.v = "kept"};
    TaobaoUsersXML x{.buyer_credit = "before"};
    reader.LoadTaobaoUsers(c, i, n, x);
    EXPECT_EQ(c.v, "2.0");
    EXPECT_EQ(c.format, "");
    EXPECT_EQ(c.method, "");
    EXPECT_EQ(x.users, "u");
    EXPECT_EQ(x.buyer_credit, "");
    EXPECT_EQ(i.sex, "kept") << "an absent guarded group is skipped";
    EXPECT_EQ(n.v, "kept");
}

TEST_F(XMLDataTest, GuardedGroupsAreSkippedWhenAbsentAndUnguardedOnesAlwaysRead)
{
    ASSERT_EQ(Load("<c><api/><TaobaoUsers/><TaobaoCats/><TaobaokeListurl/></c>"), 1);

    TaobaoUsersConditions uc{.method = "m"};
    TaobaoUsersInfo ui{.sex = "s"};
    TaobaoUsersName un{.v = "v"};
    TaobaoUsersXML ux{.users = "u"};
    reader.LoadTaobaoUsers(uc, ui, un, ux);
    EXPECT_EQ(uc.method, "m");
    EXPECT_EQ(ui.sex, "s");
    EXPECT_EQ(un.v, "v");
    EXPECT_EQ(ux.users, "u") << "every group of this section is guarded";

    TaobaoCatsConditions cc{.method = "m"};
    TaobaoCatsInfo ci{.name = "n"};
    TaobaoCatsName cn{.v = "v"};
    TaobaoCatsXML cx{.item_cats = "c"};
    reader.LoadTaobaoCats(cc, ci, cn, cx);
    EXPECT_EQ(cc.method, "m");
    EXPECT_EQ(ci.name, "n");
    EXPECT_EQ(cn.v, "v");
    EXPECT_EQ(cx.item_cats, "") << "xmlname is read in any case";

    TaobaokeListurlConditions lc{.method = "m"};
    TaobaokeListurlInfo li{.keyword_click_url = "k"};
    TaobaokeListurlName ln{.q = "q"};
    TaobaokeListurlXML lx{.taobaoke_item = "t"};
    reader.LoadTaobaokeListurl(lc, li, ln, lx);
    EXPECT_EQ(lc.method, "m");
    EXPECT_EQ(ln.q, "q");
    EXPECT_EQ(li.keyword_click_url, "") << "back is unguarded here";
    EXPECT_EQ(lx.taobaoke_item, "");
}

TEST_F(XMLDataTest, ADocumentWithoutApiGivesEmptyKeys)
{
    ASSERT_EQ(Load("<config><TaobaoCats/></config>"), 1);
    EXPECT_EQ(key, "");
    EXPECT_EQ(secret, "");
}

TEST_F(XMLDataTest, ACommentInsideAValueDoesNotSplitIt)
{
    ASSERT_EQ(Load("<c><api><app_key>1200<!-- key -->9127</app_key><app_sec>s<?x?>ec</app_sec>"
                   "</api><TaobaoCats><cond><method>taobao.<!--m-->itemcats.get</method></cond>"
                   "</TaobaoCats></c>"),
              1);
    EXPECT_EQ(key, "12009127");
    EXPECT_EQ(secret, "sec");
    TaobaoCatsConditions c;
    TaobaoCatsInfo i;
    TaobaoCatsName n;
    TaobaoCatsXML x;
    reader.LoadTaobaoCats(c, i, n, x);
    EXPECT_EQ(c.method, "taobao.itemcats.get");
}

TEST_F(XMLDataTest, ANestedElementStopsTheLoadKeepingWhatCameBefore)
{
    ASSERT_EQ(Load("<c><api><app_key>k</app_key><app_sec>s</app_sec></api><TaobaoCats><cond>"
                   "<v>2.5</v><method><b>x</b></method><format>f</format></cond>"
                   "<name><v>nv</v></name></TaobaoCats></c>"),
              1);
    TaobaoCatsConditions c{.format = "before", .method = "before"};
    TaobaoCatsInfo i;
    TaobaoCatsName n{.v = "before"};
    TaobaoCatsXML x{.item_cats = "before"};
    reader.LoadTaobaoCats(c, i, n, x);
    EXPECT_EQ(c.v, "2.5");
    EXPECT_EQ(c.method, "before");
    EXPECT_EQ(c.format, "before");
    EXPECT_EQ(n.v, "before");
    EXPECT_EQ(x.item_cats, "before");
}

TEST_F(XMLDataTest, FailedLoadsReportZero)
{
    struct Case
    {
        const char *label;
        LoopbackServer::Answer answer;
        std::string expectedKey;
    };

    const Case cases[] = {
            {"not xml", {200, "<html>oops"}, "old key"},
            {"http 404",
             {404, "<c><api><app_key>k404</app_key><app_sec>s404</app_sec></api></c>"},
             "old key"},
            {"secret holds elements",
             {200, "<c><api><app_key>k1</app_key><app_sec><x/></app_sec></api></c>"},
             "k1"},
    };
    for (const auto &c : cases) {
        key = "old key";
        secret = "old secret";
        server.SetAnswer(c.answer);
        EXPECT_EQ(reader.LoadKeys(server.BaseUrl() + "/api.php", key, secret), 0) << c.label;
        EXPECT_EQ(key, c.expectedKey) << c.label;
        EXPECT_EQ(secret, "old secret") << c.label;
    }
}

TEST(XMLDataWithoutDocumentTest, AStopRequestedOnTheHttpClientEndsTheReadingOfTheDocument)
{
    const std::string document = "<c><api><app_key>k</app_key><app_sec>s</app_sec></api></c>";
    TXMLData reader;
    std::stop_source stop;
    reader.Http().SetStopToken(stop.get_token());
    std::string key = "old key";
    std::string secret = "old secret";
    ASSERT_EQ(reader.ReadKeys(document, key, secret), 1);
    EXPECT_EQ(key, "k");

    key = "old key";
    stop.request_stop();
    EXPECT_EQ(reader.ReadKeys(document, key, secret), 0);
    EXPECT_EQ(key, "old key");
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::NotXml);
    EXPECT_EQ(reader.LastOutcome().detail, "the load was stopped");
}

TEST(XMLDataWithoutDocumentTest, SectionLoadsTouchNothing)
{
    TXMLData reader;
    std::string key = "k";
    std::string secret = "s";
    EXPECT_EQ(reader.LoadKeys("http://127.0.0.1:1/unreachable", key, secret), 0);
    EXPECT_EQ(key, "k");
    TaobaokeItemConditions c{.v = "v", .nick = "n"};
    TaobaokeItemInfo i{.title = "t"};
    TaobaokeItemName n{.keyword = "kw"};
    TaobaokeItemXML x{.total_results = "tr"};
    reader.LoadTaobaokeItem(c, i, n, x);
    EXPECT_EQ(c.v, "v");
    EXPECT_EQ(i.title, "t");
    EXPECT_EQ(n.keyword, "kw");
    EXPECT_EQ(x.total_results, "tr");
}

TEST(XMLDataWithoutDocumentTest, TheFetchGivesUpAtTheReadTimeOutAndTheWholeAnswerBound)
{
    LoopbackServer stalling;
    stalling.SetAnswer({200, "", "text/xml", true});
    LoopbackServer trickling;
    trickling.SetAnswer({.body = std::string(1000, 'x'), .trickle = std::chrono::milliseconds(30)});
    for (const std::string &root : {stalling.BaseUrl(), trickling.BaseUrl()}) {
        TXMLData reader;
        reader.Http().SetReadTimeout(std::chrono::milliseconds(150));
        std::string key = "k";
        std::string secret = "s";
        EXPECT_EQ(reader.LoadKeys(root + "/api.php", key, secret), 0) << root;
        EXPECT_EQ(key, "k");
        EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::FetchFailed) << root;
        EXPECT_EQ(reader.LastOutcome().transfer.status, TransferStatus::TimedOut) << root;
        // Far above the time-out asked for, far below the 15 s default.
        EXPECT_LT(reader.LastOutcome().transfer.elapsed, std::chrono::seconds(10)) << root;
    }
}

TEST(XMLDataWithoutDocumentTest, TheOutcomeOfAFailedFetchCarriesTheTransferReport)
{
    TXMLData reader;
    std::string key;
    std::string secret;
    EXPECT_EQ(reader.LoadKeys(ClosedSiteRoot() + "api.php", key, secret), 0);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::FetchFailed);
    EXPECT_EQ(reader.LastOutcome().transfer.status, TransferStatus::ConnectionRefused);
    TaobaoCatsConditions c;
    TaobaoCatsInfo i;
    TaobaoCatsName n;
    TaobaoCatsXML x;
    reader.LoadTaobaoCats(c, i, n, x);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::NotLoaded);
}

struct KeysCase
{
    const char *label;
    LoopbackServer::Answer answer;
    int result;
    ConfigStatus status;
    std::string path;
};

const KeysCase kKeysCases[] = {
        {"complete",
         {200, "<c><api><app_key>k</app_key><app_sec>s</app_sec></api></c>"},
         1,
         ConfigStatus::Ok,
         ""},
        {"http 404", {404, "<c/>"}, 0, ConfigStatus::FetchFailed, ""},
        {"not xml", {200, "<html>oops"}, 0, ConfigStatus::NotXml, ""},
        {"no api", {200, "<c><TaobaoCats/></c>"}, 1, ConfigStatus::ApiMissing, "api"},
        {"no secret",
         {200, "<c><api><app_key>k</app_key></api></c>"},
         1,
         ConfigStatus::ElementMissing,
         "api/app_sec"},
        {"key holds elements",
         {200, "<c><api><app_key><x/></app_key><app_sec>s</app_sec></api></c>"},
         0,
         ConfigStatus::Malformed,
         "api/app_key"},
        {"secret holds elements",
         {200, "<c><api><app_key>k</app_key><app_sec><x/></app_sec></api></c>"},
         0,
         ConfigStatus::Malformed,
         "api/app_sec"},
};

TEST_F(XMLDataTest, TheOutcomeSaysWhichStepOfLoadKeysFailed)
{
    for (const KeysCase &c : kKeysCases) {
        server.SetAnswer(c.answer);
        EXPECT_EQ(reader.LoadKeys(server.BaseUrl() + "/api.php", key, secret), c.result) << c.label;
        const ConfigOutcome &outcome = reader.LastOutcome();
        EXPECT_EQ(outcome.status, c.status) << c.label;
        EXPECT_EQ(outcome.path, c.path) << c.label;
        EXPECT_EQ(outcome.transfer.httpStatus, c.answer.status) << c.label;
        EXPECT_EQ(outcome.detail.empty(),
                  c.status != ConfigStatus::NotXml && c.status != ConfigStatus::Malformed)
                << c.label << ": " << outcome.detail;
    }
}

TEST_F(XMLDataTest, TheOutcomeNamesTheFirstMissingOrTheMalformedElementOfASection)
{
    struct Case
    {
        const char *label;
        std::string section;
        ConfigStatus status;
        std::string path;
    };

    const std::string wholeCats =
            "<TaobaoCats><cond><v/><method/><format/><sign_method/></cond><xmlname><item_cat/>"
            "<item_cats/></xmlname></TaobaoCats>";
    const Case cases[] = {
            {"whole", wholeCats, ConfigStatus::Ok, ""},
            {"no section", "", ConfigStatus::ElementMissing, "TaobaoCats"},
            {"no xmlname, which is read in any case",
             "<TaobaoCats/>",
             ConfigStatus::ElementMissing,
             "TaobaoCats/xmlname"},
            {"a leaf missing from a present group",
             "<TaobaoCats><cond><v>2.0</v></cond><xmlname/></TaobaoCats>",
             ConfigStatus::ElementMissing,
             "TaobaoCats/cond/method"},
            {"a leaf holding elements",
             "<TaobaoCats><cond><v>2.0</v><method><b/></method></cond></TaobaoCats>",
             ConfigStatus::Malformed,
             "TaobaoCats/cond/method"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Load("<c><api/>" + c.section + "</c>"), 1) << c.label;
        TaobaoCatsConditions conditions;
        TaobaoCatsInfo info;
        TaobaoCatsName name;
        TaobaoCatsXML xml;
        reader.LoadTaobaoCats(conditions, info, name, xml);
        EXPECT_EQ(reader.LastOutcome().status, c.status) << c.label;
        EXPECT_EQ(reader.LastOutcome().path, c.path) << c.label;
    }

    ASSERT_EQ(Load("<c><TaobaoUsers><back><sex/><nick/><city/><state/><user_id/><created/>"
                   "<last_visit/><buyer_credit><lever/></buyer_credit></back></TaobaoUsers></c>"),
              1);
    TaobaoUsersConditions conditions;
    TaobaoUsersInfo info;
    TaobaoUsersName name;
    TaobaoUsersXML xml;
    reader.LoadTaobaoUsers(conditions, info, name, xml);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::ElementMissing);
    EXPECT_EQ(reader.LastOutcome().path, "TaobaoUsers/back/buyer_credit/scord");
}

TEST_F(XMLDataTest, ARenamedParameterReachesTheClientsRequestInItsPlace)
{
    LoopbackServer gateway;
    gateway.SetBody("<error_response><code>25</code></error_response>");
    ASSERT_EQ(Load("<c><api><app_key>12009127</app_key><app_sec>s</app_sec></api><TaobaokeItem>"
                   "<name><s_price>lowprice</s_price><http>"
                   + gateway.BaseUrl() + "/router/rest</http></name></TaobaokeItem></c>"),
              1);
    TaobaokeItemConditions c{.cid = "16", .nick = "velmorapub", .start_price = "100"};
    c.app_key = key;
    c.app_secret = secret;
    TaobaokeItemInfo i;
    TaobaokeItemName n;
    TaobaokeItemXML x;
    reader.LoadTaobaokeItem(c, i, n, x);

    TTaobaokeItem client;
    const ATaobaokeItemInfo *rows = nullptr;
    EXPECT_EQ(client.Query(c, i, n, x, rows), 0);
    ASSERT_EQ(gateway.Targets().size(), 1u);
    const std::string target = gateway.Targets()[0];
    EXPECT_NE(target.find("&sign_method=md5&lowprice=100&timestamp="), std::string::npos) << target;
    EXPECT_EQ(target.find("start_price"), std::string::npos) << target;
}

} // namespace

} // namespace velmora
