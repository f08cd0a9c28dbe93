// Each client's reading of the service's answers, served over real HTTP by a loopback server.

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "common/CompilerWarnings.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Reencode.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {

namespace {

// A gateway error answer with a trailing comment; it has no client's check element, so every
// client returns 0 for it.
const std::string kError =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><error_response><code>27</code>"
        "<msg>Invalid session</msg></error_response><!--top010-->";

// The values each client cannot do without, so that a request is made.
void Ready(TaobaokeItemConditions &c)
{
    c.cid = "16";
    c.nick = "velmorapub";
}

void Ready(TaobaoUsersConditions &c)
{
    c.nicks = "a,b,";
}

// The categories client needs nothing beyond the app key.
void Ready(TaobaoCatsConditions &) {}

void Ready(TaobaoShopConditions &c)
{
    c.nick = "abc";
}

void Ready(TaobaokeShopConditions &c)
{
    c.nick = "velmorapub";
    c.sids = "1001";
}

void Ready(TaobaokeListurlConditions &c)
{
    c.q = "dress";
    c.nick = "velmorapub";
}

class ResponseParseTest : public testing::Test
{
protected:
    // Serves body, fills the client's required values and the app key, and runs Query with the
    // given Info and XML names, which default to the client's own names.
    template <class Client>
    int Query(Client &client,
              const std::string &body,
              typename Client::Info info = {},
              typename Client::XML xml = {})
    {
        server.SetBody(body);
        typename Client::Conditions conditions;
        Ready(conditions);
        conditions.app_key = "12009127";
        typename Client::Name name;
        name.gateway_url = server.BaseUrl() + "/router/rest";
        const typename Client::Result *result = nullptr;
        const int flag = client.Query(conditions, info, name, xml, result);
        // The result pointer must point at the client's Results() on success, and only then.
        EXPECT_EQ(flag == 1, result == &client.Results());
        return flag;
    }

    template <class Client>
    int QueryFresh(const std::string &body)
    {
        Client client;
        return Query(client, body);
    }

    LoopbackServer server;
};

// count items numbered from 0, each with iid n, title "item n", nick sn and price n.00; extra goes
// inside the list after them, and total_results is count.
std::string Items(int count, const std::string &extra = "")
{
    std::string items;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        items += "<taobaoke_item><iid>" + n + "</iid><title>item " + n + "</title><nick>s" + n
                + "</nick><price>" + n + ".00</price></taobaoke_item>";
    }
    // The trailing comment follows the root element, as in the gateway's answers.
    return "<taobaoke_items_get_response><taobaoke_items list=\"true\">" + items + extra
            + "</taobaoke_items><total_results>" + std::to_string(count)
            + "</total_results></taobaoke_items_get_response><!--top-->";
}

// The first title is CDATA holding markup, and the test expects only its text "红色连衣裙"; the second
// item has no commission fields.
const std::string kTwoItems =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><taobaoke_items_get_response>"
        "<taobaoke_items list=\"true\"><taobaoke_item><iid>7001</iid><title><![CDATA[<span "
        "class=H>红色</span>连衣裙]]></title><nick>张三</nick><price>99.00</price><pic_url>"
        "http://img/p1.jpg</pic_url><click_url>http://s.click/t?e=1</click_url><commission>1.50"
        "</commission><commission_num>12</commission_num><commission_rate>150.00</commission_rate>"
        "<commission_volume>18.00</commission_volume></taobaoke_item><taobaoke_item><iid>7002</iid>"
        "<title>plain</title><nick>li</nick><price>5</price></taobaoke_item></taobaoke_items>"
        "<total_results>1234</total_results></taobaoke_items_get_response><!--top-->";

// The same answer with whitespace around the texts: the iid and total_results texts are padded
// with line breaks and spaces and must still read "7001" and "1234".
const std::string kTwoItemsPadded =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<taobaoke_items_get_response>\n"
        "  <taobaoke_items list=\"true\">\n    <taobaoke_item>\n      <iid>\n        7001\n"
        "      </iid>\n      <title><![CDATA[<span class=H>红色</span>连衣裙]]></title>\n"
        "      <nick>张三</nick>\n      <price>99.00</price>\n      <pic_url>http://img/p1.jpg"
        "</pic_url>\n      <click_url>http://s.click/t?e=1</click_url>\n      <commission>1.50"
        "</commission>\n      <commission_num>12</commission_num>\n      <commission_rate>150.00"
        "</commission_rate>\n      <commission_volume>18.00</commission_volume>\n"
        "    </taobaoke_item>\n    <taobaoke_item>\n      <iid>7002</iid>\n      <title>plain"
        "</title>\n      <nick>li</nick>\n      <price>5</price>\n    </taobaoke_item>\n"
        "  </taobaoke_items>\n  <total_results>\n    1234\n  </total_results>\n"
        "</taobaoke_items_get_response>\n<!--top-->\n";

TEST_F(ResponseParseTest, ItemSearchReadsCompactPaddedAndGbkAnswersAlike)
{
    std::string gbk = kTwoItems;
    // Declares GBK and reencodes the bytes; the client must give the same UTF-8 fields as for the
    // UTF-8 answers.
    gbk.replace(gbk.find("utf-8"), 5, "GBK");
    const std::pair<const char *, std::string> answers[] = {
            {"compact", kTwoItems}, {"padded", kTwoItemsPadded}, {"gbk", Reencode(gbk, "GBK")}};
    for (const auto &[label, body] : answers) {
        TTaobaokeItem client;
        ASSERT_EQ(Query(client, body), 1) << label;
        // The rows form a table larger than the answer, so rows[2] exists and must be blank.
        const ATaobaokeItemInfo &rows = client.Results();
        EXPECT_EQ(rows[0].iid, "7001") << label;
        EXPECT_EQ(rows[0].title, "红色连衣裙") << label;
        EXPECT_EQ(rows[0].nick, "张三") << label;
        EXPECT_EQ(rows[0].click_url, "http://s.click/t?e=1") << label;
        EXPECT_EQ(rows[0].commission_rate, "150.00") << label;
        EXPECT_EQ(rows[0].commission_volume, "18.00") << label;
        EXPECT_EQ(rows[1].commission_volume, "") << label << ": a missing field reads empty";
        // total_results is read once and copied into every row filled from the answer.
        EXPECT_EQ(rows[1].total_results, "1234") << label;
        EXPECT_EQ(rows[0].total_results, "1234") << label;
        EXPECT_EQ(rows[2].title, "") << label;
    }
}

TEST_F(ResponseParseTest, ItemSearchReadsTextsSplitByCommentsAsOne)
{
    TTaobaokeItem client;
    // A processing instruction and comments split each text into parts that must read as one text:
    // 70 and 01 give 7001.
    ASSERT_EQ(Query(client,
                    "<taobaoke_items_get_response><taobaoke_items><taobaoke_item><iid>70<?hl?>01"
                    "</iid><title>red<!-- highlighted --> dress</title></taobaoke_item>"
                    "</taobaoke_items><total_results>1<!--x-->2</total_results>"
                    "</taobaoke_items_get_response>"),
              1);
    EXPECT_EQ(client.Results()[0].iid, "7001");
    EXPECT_EQ(client.Results()[0].title, "red dress");
    EXPECT_EQ(client.Results()[0].total_results, "12");
}

TEST_F(ResponseParseTest, ItemSearchFailuresAndLimits)
{
    TTaobaokeItem client;
    ASSERT_EQ(Query(client, kTwoItems), 1);

    // A failed call leaves the rows from the earlier successful call as they were.
    EXPECT_EQ(Query(client, kError), 0) << "an error answer lacks the check element";
    EXPECT_EQ(client.Results()[0].iid, "7001") << "a failed call leaves the rows as they were";
    EXPECT_EQ(Query(client, "not xml at all"), 0);
    // Two good items are not enough: one field holding an element fails the whole call.
    EXPECT_EQ(Query(client, Items(2, "<taobaoke_item><title><b>x</b></title></taobaoke_item>")), 0)
            << "a field holding elements fails the call";

    // The table keeps the first rows and drops the rest; total_results still reports all 45.
    ASSERT_EQ(Query(client, Items(45)), 1) << "surplus items are dropped, not an error";
    EXPECT_EQ(client.Results()[40].title, "item 40");
    EXPECT_EQ(client.Results()[0].total_results, "45");

    // An answer with no items blanks every row, including those filled by the earlier 45.
    ASSERT_EQ(Query(client,
                    "<taobaoke_items_get_response><total_results>0</total_results>"
                    "</taobaoke_items_get_response>"),
              1);
    for (const auto &row : client.Results()) {
        EXPECT_EQ(row.title, "");
        EXPECT_EQ(row.iid, "");
    }
}

// count users named n0, n1, ..., each created 2008-01-01; extra goes inside the list after them.
std::string Members(int count, const std::string &extra = "")
{
    std::string members;
    for (int i = 0; i < count; ++i) {
        members +=
                "<user><nick>n" + std::to_string(i) + "</nick><created>2008-01-01</created></user>";
    }
    return "<users_get_response><users list=\"true\">" + members + extra
            + "</users></users_get_response>";
}

TEST_F(ResponseParseTest, UserLookupReadsNestedLocationAndCredits)
{
    TTaobaoUsers client;
    // The first user has a location and both credits, the second only a nick, a creation date and
    // a seller score.
    const std::string answer =
            "<users_get_response><users list=\"true\"><user><sex>f</sex><nick>b</nick><location>"
            "<city>杭州</city><state>浙江</state></location><user_id>2</user_id><created>2008-03-01"
            "</created><last_visit>2010-01-02</last_visit><buyer_credit><level>3</level><score>40"
            "</score><good_num>40</good_num><total_num>41</total_num></buyer_credit><seller_credit>"
            "<level>11</level><score>12000</score><good_num>11990</good_num><total_num>12010"
            "</total_num></seller_credit></user><user><nick>a</nick><created>2009-05-05</created>"
            "<seller_credit><score>7</score></seller_credit></user></users></users_get_response>";
    ASSERT_EQ(Query(client, answer), 1);
    const ATaobaoUsersInfo &rows = client.Results();
    EXPECT_EQ(rows[0].nick, "b") << "rows keep the answer's order";
    EXPECT_EQ(rows[0].city, "杭州");
    EXPECT_EQ(rows[0].state, "浙江");
    EXPECT_EQ(rows[0].buyer_credit.level, "3");
    EXPECT_EQ(rows[0].seller_credit.level, "11");
    EXPECT_EQ(rows[0].seller_credit.total_num, "12010");
    EXPECT_EQ(rows[1].city, "") << "a member without location";
    EXPECT_EQ(rows[1].seller_credit.level, "");
    EXPECT_EQ(rows[1].seller_credit.score, "7");
    EXPECT_EQ(rows[2].created, "");

    // Info fields name the elements to read: the buyer credit level is renamed "lvl", and the
    // seller credit name "ignored" has no effect.
    TaobaoUsersInfo names;
    names.buyer_credit.level = "lvl";
    names.seller_credit.level = "ignored";
    TaobaoUsersXML xml;
    // The location element is looked for under this name instead.
    xml.location = "where";
    ASSERT_EQ(Query(client,
                    "<r><users><user><where><city>c</city></where><seller_credit><lvl>5</lvl>"
                    "<level>9</level></seller_credit></user></users></r>",
                    names,
                    xml),
              1);
    EXPECT_EQ(client.Results()[0].city, "c") << "the configured location element is read";
    // The seller credit is read with the buyer's names, so lvl gives 5 and level's 9 is not read.
    EXPECT_EQ(client.Results()[0].seller_credit.level, "5") << "seller credit uses the buyer names";

    ASSERT_EQ(Query(client, Members(45)), 1);
    EXPECT_EQ(client.Results()[40].nick, "n40");
    // After 45 rows, an answer with two users blanks every row past the second, unlike the shop
    // links, which keep rows past the answer.
    ASSERT_EQ(Query(client, Members(2)), 1);
    EXPECT_EQ(client.Results()[1].nick, "n1");
    for (std::size_t i = 2; i < client.Results().size(); ++i) {
        EXPECT_EQ(client.Results()[i].nick, "") << i;
        EXPECT_EQ(client.Results()[i].created, "") << i;
    }
    // A list with no users succeeds and blanks every row.
    ASSERT_EQ(Query(client, "<r><users list=\"true\"></users></r>"), 1);
    for (const TaobaoUsersInfo &row : client.Results()) {
        EXPECT_EQ(row.nick, "");
        EXPECT_EQ(row.created, "");
    }
    EXPECT_EQ(Query(client, kError), 0);
    // A nick holding an element fails the call.
    EXPECT_EQ(Query(client, Members(1, "<user><nick><x/></nick></user>")), 0);
}

// count categories with cid 100 + i, name ci and sort_order i, all parents.
std::string Categories(int count)
{
    std::string cats;
    for (int i = 0; i < count; ++i) {
        cats += "<item_cat><cid>" + std::to_string(100 + i) + "</cid><name>c" + std::to_string(i)
                + "</name><is_parent>true</is_parent><sort_order>" + std::to_string(i)
                + "</sort_order></item_cat>";
    }
    return "<itemcats_get_response><item_cats list=\"true\">" + cats
            + "</item_cats></itemcats_get_response>";
}

TEST_F(ResponseParseTest, CategoriesReplaceTheWholeTable)
{
    TTaobaoCats client;
    // 70 categories overflow the table; rows up to index 64 are filled.
    ASSERT_EQ(Query(client, Categories(70)), 1);
    EXPECT_EQ(client.Results()[64].name, "c64") << "surplus categories are dropped";
    ASSERT_EQ(Query(client, Categories(62)), 1);
    // After 70 and 62 rows, three categories leave only three filled; every row past them is
    // blanked.
    ASSERT_EQ(Query(client, Categories(3)), 1);
    EXPECT_EQ(client.Results()[2].cid, "102");
    EXPECT_EQ(client.Results()[2].sort_order, "2");
    EXPECT_EQ(client.Results()[2].status, "") << "a missing field reads empty";
    for (std::size_t i = 3; i < client.Results().size(); ++i) {
        EXPECT_EQ(client.Results()[i].name, "") << i;
    }
    EXPECT_EQ(Query(client, kError), 0);
    EXPECT_EQ(Query(client, "<r><item_cats><item_cat><name><b/></name></item_cat></item_cats></r>"),
              0);
}

TEST_F(ResponseParseTest, ShopReadsConfiguredOptionalFieldsOnly)
{
    TTaobaoShop client;
    const std::string shop = "<shop_get_response><shop><sid>55</sid><cid>16</cid><nick>abc</nick>"
                             "<title>t</title><desc>d</desc><bulletin>b</bulletin><created>c"
                             "</created><pic_path>/p.jpg</pic_path><modified>m</modified></shop>"
                             "</shop_get_response>";
    // desc and bulletin are read only when a name is given for them.
    TaobaoShopInfo names;
    names.desc = "desc";
    names.bulletin = "bulletin";
    ASSERT_EQ(Query(client, shop, names), 1);
    EXPECT_EQ(client.Results().sid, "55");
    EXPECT_EQ(client.Results().desc, "d");
    EXPECT_EQ(client.Results().bulletin, "b");

    // The default names read neither desc nor bulletin, so desc keeps "d" from the call before,
    // while the missing sid reads empty.
    ASSERT_EQ(Query(client, "<r><shop><nick>x</nick></shop></r>"), 1);
    EXPECT_EQ(client.Results().sid, "") << "a shop without sid still succeeds";
    EXPECT_EQ(client.Results().desc, "d") << "without a name, desc keeps the earlier value";

    ASSERT_EQ(Query(client, shop), 1);
    EXPECT_EQ(Query(client, kError), 0);
    EXPECT_EQ(client.Results().sid, "55") << "an error answer leaves the result as it was";
    // A field holding an element fails the call.
    EXPECT_EQ(Query(client, "<r><shop><sid><b/></sid></shop></r>"), 0);
}

std::string Shops(int count)
{
    std::string shops;
    for (int i = 0; i < count; ++i) {
        shops += "<taobaoke_shop><user_id>" + std::to_string(i)
                + "</user_id><shop_title>s</shop_title><click_url>http://shop/" + std::to_string(i)
                + "</click_url><commission_rate>5</commission_rate></taobaoke_shop>";
    }
    return "<taobaoke_shops_convert_response><taobaoke_shops list=\"true\">" + shops
            + "</taobaoke_shops></taobaoke_shops_convert_response>";
}

TEST_F(ResponseParseTest, ShopLinksOverwriteOnlyTheRowsAnswered)
{
    TTaobaokeShop client;
    // Twelve shops fill rows up to index 10 at least.
    ASSERT_EQ(Query(client, Shops(12)), 1);
    EXPECT_EQ(client.Results()[10].click_url, "http://shop/10") << "surplus shops are dropped";
    // A member with a name other than taobaoke_shop still fills row 0, since members are taken by
    // position.
    ASSERT_EQ(Query(client,
                    "<r><taobaoke_shops list=\"true\"><other_name><click_url>http://renamed/0"
                    "</click_url></other_name></taobaoke_shops></r>"),
              1);
    EXPECT_EQ(client.Results()[0].click_url, "http://renamed/0") << "items are read by position";
    EXPECT_EQ(client.Results()[1].click_url, "http://shop/1") << "rows past the answer are kept";
    // No shops changes no row: row 0 keeps the renamed link.
    ASSERT_EQ(Query(client, Shops(0)), 1);
    EXPECT_EQ(client.Results()[0].click_url, "http://renamed/0");
    EXPECT_EQ(Query(client, kError), 0);
    EXPECT_EQ(Query(client,
                    "<r><taobaoke_shops><s><click_url><a/></click_url></s></taobaoke_shops></r>"),
              0);
}

// A list element written across lines but holding no member reads like "<list></list>": the
// call succeeds instead of taking the line break for a member.
TEST_F(ResponseParseTest, AnEmptyListWrittenAcrossLinesHasNoMembers)
{
    // query points at a QueryFresh instance, so each case uses a new client of its own type.
    struct Case
    {
        const char *label;
        std::string body;
        int (ResponseParseTest::*query)(const std::string &);
    };

    // Each list holds only whitespace (line breaks, spaces, a tab and a carriage return), and each
    // call must still succeed.
    const Case cases[] = {
            {"users",
             "<users_get_response>\n  <users list=\"true\">\n  </users>\n</users_get_response>",
             &ResponseParseTest::QueryFresh<TTaobaoUsers>},
            {"taobaoke_shops",
             "<taobaoke_shops_convert_response>\n  <taobaoke_shops list=\"true\">\n\t\r\n"
             "  </taobaoke_shops>\n</taobaoke_shops_convert_response>",
             &ResponseParseTest::QueryFresh<TTaobaokeShop>},
            {"taobaoke_items",
             "<taobaoke_items_get_response>\n  <taobaoke_items list=\"true\">\n  </taobaoke_items>"
             "\n  <total_results>0</total_results>\n</taobaoke_items_get_response>",
             &ResponseParseTest::QueryFresh<TTaobaokeItem>},
            {"item_cats",
             "<itemcats_get_response>\n  <item_cats list=\"true\"> </item_cats>\n"
             "</itemcats_get_response>",
             &ResponseParseTest::QueryFresh<TTaobaoCats>},
    };
    for (const auto &c : cases) {
        EXPECT_EQ((this->*c.query)(c.body), 1) << c.label;
    }
}

// GCC 12 at -O3 reports the strings of the cases' designated initializers as maybe used
// uninitialized, a known false -Wmaybe-uninitialized of GCC 12 with aggregates of std::string:
// every member is initialized.
VELMORA_GCC_IGNORE("-Wmaybe-uninitialized")

TEST_F(ResponseParseTest, TheOutcomeSaysWhatWasWrongWithTheAnswer)
{
    struct Case
    {
        const char *label;
        std::string body;
        CallStatus status;
        // Only the code, msg, sub_code, sub_msg and detail fields of expected are compared.
        CallOutcome expected; // the error fields and a piece of the detail
    };

    const Case cases[] = {
            {"link read",
             "<r><taobaoke_item><keyword_click_url>u</keyword_click_url></taobaoke_item></r>",
             CallStatus::Ok,
             {}},
            {"error answer",
             kError,
             CallStatus::GatewayError,
             {.code = "27", .msg = "Invalid session"}},
            {"error answer with sub-codes",
             "<error_response><code>40</code><msg>Missing required arguments</msg><sub_code>isv."
             "missing-parameter:nick</sub_code><sub_msg>nick is missing</sub_msg></error_response>",
             CallStatus::GatewayError,
             {.code = "40",
              .msg = "Missing required arguments",
              .sub_code = "isv.missing-parameter:nick",
              .sub_msg = "nick is missing"}},
            {"another answer without the check element",
             "<taobaoke_listurl_get_response/>",
             CallStatus::CheckElementMissing,
             {.detail = "<taobaoke_item>"}},
            {"not XML", "<html>Bad gateway", CallStatus::NotXml, {.detail = "XML"}},
            {"field holding an element",
             "<r><taobaoke_item><keyword_click_url><a/></keyword_click_url></taobaoke_item></r>",
             CallStatus::ParseFailed,
             {.detail = "<keyword_click_url>"}},
    };
    // A new client for each case, so LastOutcome describes that case alone.
    for (const Case &c : cases) {
        TTaobaokeListurl client;
        EXPECT_EQ(Query(client, c.body), c.status == CallStatus::Ok ? 1 : 0) << c.label;
        const CallOutcome &outcome = client.LastOutcome();
        EXPECT_EQ(outcome.status, c.status) << c.label;
        // The server answered each case with HTTP 200, so every failure here comes from the body,
        // not from the transfer.
        EXPECT_EQ(outcome.transfer.status, TransferStatus::Ok) << c.label;
        EXPECT_EQ(outcome.transfer.httpStatus, 200) << c.label;
        EXPECT_EQ(outcome.code, c.expected.code) << c.label;
        EXPECT_EQ(outcome.msg, c.expected.msg) << c.label;
        EXPECT_EQ(outcome.sub_code, c.expected.sub_code) << c.label;
        EXPECT_EQ(outcome.sub_msg, c.expected.sub_msg) << c.label;
        // An empty expected detail is found in any detail, so only the cases that name one fix it.
        EXPECT_NE(outcome.detail.find(c.expected.detail), std::string::npos)
                << c.label << ": " << outcome.detail;
    }
}

VELMORA_GCC_RESTORE

TEST_F(ResponseParseTest, KeywordLinkReadsTheLinkOrAnEmptyOne)
{
    TTaobaokeListurl client;
    // The escaped &amp; in the link must read as a plain &.
    ASSERT_EQ(Query(client,
                    "<taobaoke_listurl_get_response><taobaoke_item><keyword_click_url>"
                    "http://s.click/q?x=1&amp;y=2</keyword_click_url></taobaoke_item>"
                    "</taobaoke_listurl_get_response><!--top-->"),
              1);
    EXPECT_EQ(client.Results().keyword_click_url, "http://s.click/q?x=1&y=2");
    // The check element alone is a success with an empty link.
    ASSERT_EQ(Query(client, "<r><taobaoke_item/></r>"), 1);
    EXPECT_EQ(client.Results().keyword_click_url, "");
    EXPECT_EQ(Query(client, kError), 0);
    EXPECT_EQ(Query(client,
                    "<r><taobaoke_item><keyword_click_url><a/></keyword_click_url>"
                    "</taobaoke_item></r>"),
              0);
}

} // namespace

} // namespace velmora
