// A publisher's document that renames every answer name of a client (check element, list
// element, fields) reaches the client through the configuration reader: the client asks for
// and reads only the new names, so a client that hard-coded any of the built-in ones fails.

#include "config/XMLData.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace {

using Values = std::vector<std::string>;

// Loads the client's section into fresh records as the program does, queries the gateway with
// them and returns the values read, or why the call failed.
template <class Client>
Values QueryWithSection(TXMLData &reader,
                        typename Client::Conditions conditions,
                        const std::function<Values(const typename Client::Result &)> &values)
{
    Records<typename Client::ClientTraits> records{.conditions = std::move(conditions)};
    reader.Load(records);
    records.conditions.app_key = "12009127";
    Client client;
    const typename Client::Result *result = nullptr;
    // Query returns 1 on success and points result at the client's parsed answer. On any other
    // return the case yields a single message holding the client's detail, so the failing
    // EXPECT_EQ in the test prints why the call failed.
    if (client.Query(records.conditions, records.info, records.name, records.xml, result) != 1) {
        return {"the call failed: " + client.LastOutcome().detail};
    }
    // result is dereferenced only after Query has reported success.
    return values(*result);
}

// One client under test: a section that renames that client's answer names, a gateway answer
// written only with the new names, and the values the client must read from it.
struct RenamedCase
{
    // Streamed after each failing assertion so the case can be told apart.
    const char *label;
    std::string section; // the section element, with @GATEWAY@ for the gateway URL
    // Body the gateway serves; every element in it uses a renamed name, so a client still reading
    // a built-in name gets nothing.
    std::string answer;
    // The fields asked for, renamed as the section says, or empty for a client without a fields
    // list. A field the section leaves unnamed would follow under its built-in name.
    std::string fieldsParameter;
    // Runs one client against the reader after the publisher document has been loaded, and returns
    // what the client read.
    std::function<Values(TXMLData &)> query;
    // Values in the order the case's query lambda lists them.
    Values expected;
};

// Each section points name/http at the loopback gateway, renames the answer's fields under back
// and renames the list or container element under xmlname.
const RenamedCase kCases[] = {
        {"item search",
         "<TaobaokeItem><name><http>@GATEWAY@</http></name><back><iid>id</iid><nick>seller</nick>"
         "<title>name</title><price>cost</price><pic_url>image</pic_url><click_url>link</click_url>"
         "<commission>fee</commission><commission_num>fee_count</commission_num><commission_rate>"
         "fee_rate</commission_rate><commission_volume>fee_volume</commission_volume></back>"
         "<xmlname><total_results>count</total_results><taobaoke_items>goods</taobaoke_items>"
         "</xmlname></TaobaokeItem>",
         "<resp><goods><g><id>7</id><seller>s</seller><name><![CDATA[<b>red</b> dress]]></name>"
         "<cost>9.90</cost><image>http://p/1.jpg</image><link>http://l/1</link><fee>1.5</fee>"
         "<fee_count>12</fee_count><fee_rate>150</fee_rate><fee_volume>18</fee_volume></g></goods>"
         "<count>31</count></resp>",
         "id,name,seller,image,cost,link,fee,fee_rate,fee_count,fee_volume",
         [](TXMLData &reader) {
             // The title comes from CDATA holding "<b>red</b> dress" and is expected as "red
             // dress", so the client must drop the markup. total_results is read from count, which
             // follows the list. The second row's title is expected empty because the answer holds
             // a single g.
             return QueryWithSection<TTaobaokeItem>(reader,
                                                    {.cid = "16", .nick = "velmorapub"},
                                                    [](const ATaobaokeItemInfo &rows) -> Values {
                                                        // The first g of goods supplies every field except
                                                        // the total.
                                                        const TaobaokeItemInfo &r = rows[0];
                                                        return {r.iid,
                                                                r.nick,
                                                                r.title,
                                                                r.price,
                                                                r.pic_url,
                                                                r.click_url,
                                                                r.commission,
                                                                r.commission_num,
                                                                r.commission_rate,
                                                                r.commission_volume,
                                                                r.total_results,
                                                                rows[1].title};
                                                    });
         },
         {"7",
          "s",
          "red dress",
          "9.90",
          "http://p/1.jpg",
          "http://l/1",
          "1.5",
          "12",
          "150",
          "18",
          "31",
          ""}},
        {"categories",
         "<TaobaoCats><name><http>@GATEWAY@</http></name><back><cid>kid</cid><name>label</name>"
         "<status>state</status><is_parent>has_children</is_parent><parent_cid>up</parent_cid>"
         "<sort_order>rank</sort_order></back><xmlname><item_cats>kinds</item_cats></xmlname>"
         "</TaobaoCats>",
         "<resp><kinds><k><kid>5</kid><label>L</label><state>normal</state><has_children>true"
         "</has_children><up>0</up><rank>3</rank></k><k><kid>6</kid></k></kinds></resp>",
         "kid,label,state,has_children,up,rank",
         [](TXMLData &reader) {
             // The second k carries only kid, and its expected "6" shows that every entry of the
             // renamed list is read, not just the first.
             return QueryWithSection<TTaobaoCats>(
                     reader, {}, [](const ATaobaoCatsInfo &rows) -> Values {
                         const TaobaoCatsInfo &r = rows[0];
                         return {r.cid,
                                 r.name,
                                 r.status,
                                 r.is_parent,
                                 r.parent_cid,
                                 r.sort_order,
                                 rows[1].cid};
                     });
         },
         {"5", "L", "normal", "true", "0", "3", "6"}},
        {"shop",
         "<TaobaoShop><name><http>@GATEWAY@</http></name><back><sid>store_id</sid><cid>cat</cid>"
         "<nick>owner</nick><desc>about</desc><title>heading</title><created>opened</created>"
         "<bulletin>notice</bulletin><pic_path>logo</pic_path><modified>changed</modified></back>"
         "<xmlname><shop>store</shop></xmlname></TaobaoShop>",
         "<resp><store><store_id>55</store_id><cat>16</cat><owner>abc</owner><about>d</about>"
         "<heading>t</heading><opened>o</opened><notice>n</notice><logo>/l.png</logo><changed>c"
         "</changed></store></resp>",
         "store_id,cat,owner,about,heading,notice,opened,logo,changed",
         [](TXMLData &reader) {
             // This client answers with one record rather than a list, so the lambda receives the
             // record itself.
             return QueryWithSection<TTaobaoShop>(
                     reader, {.nick = "abc"}, [](const TaobaoShopInfo &r) -> Values {
                         return {r.sid,
                                 r.cid,
                                 r.nick,
                                 r.desc,
                                 r.title,
                                 r.created,
                                 r.bulletin,
                                 r.pic_path,
                                 r.modified};
                     });
         },
         {"55", "16", "abc", "d", "t", "o", "n", "/l.png", "c"}},
        {"shop link",
         "<TaobaokeShop><name><http>@GATEWAY@</http></name><back><user_id>owner_id</user_id>"
         "<click_url>link</click_url><shop_title>heading</shop_title><commission_rate>rate"
         "</commission_rate></back><xmlname><taobaoke_shops>stores</taobaoke_shops></xmlname>"
         "</TaobaokeShop>",
         "<resp><stores><s><owner_id>9</owner_id><link>http://shop/9</link><heading>h</heading>"
         "<rate>5</rate></s></stores></resp>",
         "owner_id,heading,link,rate",
         [](TXMLData &reader) {
             // Conditions give both a nick and shop ids, and the answer's one s supplies all four
             // values.
             return QueryWithSection<TTaobaokeShop>(
                     reader,
                     {.nick = "velmorapub", .sids = "1001"},
                     [](const ATaobaokeShopInfo &rows) -> Values {
                         const TaobaokeShopInfo &r = rows[0];
                         return {r.user_id, r.click_url, r.shop_title, r.commission_rate};
                     });
         },
         {"9", "http://shop/9", "h", "5"}},
        {"keyword link",
         "<TaobaokeListurl><name><http>@GATEWAY@</http></name><back><keyword_click_url>link"
         "</keyword_click_url></back><xmlname><taobaoke_item>result</taobaoke_item></xmlname>"
         "</TaobaokeListurl>",
         "<resp><result><link>http://s.click/q</link></result></resp>",
         "",
         [](TXMLData &reader) {
             // This client sends no fields list, so fieldsParameter is empty and the request check
             // at the end of the test is skipped.
             return QueryWithSection<TTaobaokeListurl>(
                     reader,
                     {.q = "dress", .nick = "velmorapub"},
                     [](const TaobaokeListurlInfo &r) -> Values { return {r.keyword_click_url}; });
         },
         {"http://s.click/q"}},
};

// Each case gets fresh servers and a fresh reader, so no request or loaded document carries over
// from one case to the next.
TEST(RenamedAnswerTest, EveryClientReadsOnlyTheNamesItWasGiven)
{
    for (const RenamedCase &c : kCases) {
        // The publisher serves the configuration document; the gateway serves the case's answer
        // and records each request target.
        LoopbackServer publisher;
        LoopbackServer gateway;
        std::string section = c.section;
        const std::string gatewayUrl = gateway.BaseUrl() + "/router/rest";
        // Replaces the one placeholder in the section; 9 is the length of "@GATEWAY@".
        section.replace(section.find("@GATEWAY@"), 9, gatewayUrl);
        // The document element wraps the api keys and the one section under test.
        publisher.SetBody("<c><api><app_key>12009127</app_key><app_sec>s</app_sec></api>" + section
                          + "</c>");
        gateway.SetBody(c.answer);
        TXMLData reader;
        std::string key;
        std::string secret;
        // LoadKeys fetches and keeps the document that the query's reader.Load later reads; the
        // key and secret it fills are not used afterwards.
        ASSERT_EQ(reader.LoadKeys(publisher.BaseUrl() + "/api.php", key, secret), 1) << c.label;

        EXPECT_EQ(c.query(reader), c.expected) << c.label;
        // Exactly one request must reach the gateway, so target is the query's own request.
        ASSERT_EQ(gateway.Targets().size(), 1u) << c.label;
        const std::string target = gateway.Targets()[0];
        if (!c.fieldsParameter.empty()) {
            // The leading '&' keeps the check from matching a tail inside another parameter's
            // value.
            const std::string asked = "&fields=" + c.fieldsParameter;
            const auto at = target.find(asked);
            ASSERT_NE(at, std::string::npos) << c.label << ": " << target;
            // A ',' lets further fields follow under their built-in names. Reading at size()
            // yields '\0', so this also fails if the fields list ends the target.
            const char next = target[at + asked.size()];
            EXPECT_TRUE(next == '&' || next == ',') << c.label << ": " << target;
        }
    }
}

} // namespace

} // namespace velmora
