// The item search reading JSON answers, served over real HTTP by a loopback server: the rows it
// fills and how each call ends.

#include "clients/TaobaokeItem.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// The answer names of a search whose rows are flat, and of one whose rows nest their fields.
enum class RowShape {
    // Drives TTaobaokeItem::Query against a loopback server that returns a fixed answer body, and
    // checks the rows it fills, the flag it returns and the outcome LastOutcome reports. Each
    // JsonCase pairs an answer body with the field names for a flat or nested row shape, and with
    // the status and rows or messages expected. The parameterised test first loads a good answer
    // so that a later failure can be shown to leave those rows in place. A second test varies the
    // format value sent and checks that it alone decides whether a JSON body is read, while an XML
    // body is read as XML whatever the format.
    Flat,
    Nested,
};

TaobaokeItemInfo NamesFor(RowShape shape)
{
    TaobaokeItemInfo info;
    if (shape == RowShape::Flat) {
        // The same answer keys can appear flat on the row or under a slash-separated path, as
        // NamesFor's nested branch shows.
        info.iid = "item_id";
        info.title = "title";
        info.price = "zk_final_price";
        info.pic_url = "pict_url";
        info.click_url = "url";
    } else {
        info.iid = "item_id";
        info.title = "item_basic_info/title";
        info.price = "price_promotion_info/zk_final_price";
        info.pic_url = "item_basic_info/pict_url";
        info.click_url = "publish_info/click_url";
    }
    return info;
}

struct ItemRow
{
    std::string iid;
    std::string title;
    std::string price;
    std::string pic_url;
    std::string click_url;
    std::string total_results;

    // The defaulted equality lets EXPECT_EQ compare whole row vectors, and PrintTo below makes any
    // mismatch readable.
    bool operator==(const ItemRow &) const = default;
};

void PrintTo(const ItemRow &row, std::ostream *out)
{
    *out << "{" << row.iid << "|" << row.title << "|" << row.price << "|" << row.pic_url << "|"
         << row.click_url << "|" << row.total_results << "}";
}

struct JsonCase
{
    const char *name;
    RowShape shape;
    std::string body;
    CallStatus status;
    std::vector<ItemRow> rows;
    // For a failed load, part of the detail; for an error answer, code, msg, sub_code, sub_msg.
    std::array<std::string, 4> said{};
};

// Wraps members in the single top-level response object that the answers carry, so cases differ
// only in their members.
std::string Response(const std::string &members)
{
    return R"({"tbk_dg_material_optional_response":{)" + members + "}}";
}

const JsonCase kCases[] = {
        {"NumbersAsNumbersAndAsStrings",
         RowShape::Flat,
         Response(R"("total_results":1234,"result_list":{"map_data":[)"
                  R"({"item_id":2000005867,"title":"红色连衣裙","zk_final_price":"165.00",)"
                  R"("pict_url":"http://img/1.jpg","url":"http://click/1"},)"
                  R"({"item_id":"2000005872","title":"plain","zk_final_price":12.50,)"
                  R"("pict_url":null,"url":""}]},"request_id":"x")"),
         CallStatus::Ok,
         {{"2000005867", "红色连衣裙", "165.00", "http://img/1.jpg", "http://click/1", "1234"},
          {"2000005872", "plain", "12.50", "", "", "1234"}}},
        {"BigIntegersFlagsAndMarkupInTitles",
         RowShape::Flat,
         Response(R"("total_results":"1","result_list":{"map_data":[{"item_id":)"
                  R"(123456789012345678901234567890,"title":"<span class=H>红色</span>裙",)"
                  R"("zk_final_price":true,"pict_url":false}]})"),
         CallStatus::Ok,
         {{"123456789012345678901234567890", "红色裙", "true", "false", "", "1"}}},
        {"NestedRowsThroughPaths",
         RowShape::Nested,
         Response(R"("total_results":2,"result_list":{"map_data":[{"item_id":1,)"
                  R"("item_basic_info":{"title":"a","pict_url":"http://img/a.jpg"},)"
                  R"("price_promotion_info":{"zk_final_price":"9.90"},)"
                  R"("publish_info":{"click_url":"http://click/a"}},{"item_id":2,)"
                  R"("item_basic_info":{"title":"b"}}]})"),
         CallStatus::Ok,
         {{"1", "a", "9.90", "http://img/a.jpg", "http://click/a", "2"},
          {"2", "b", "", "", "", "2"}}},
        {"AnEmptyList",
         RowShape::Flat,
         Response(R"("total_results":0,"result_list":{"map_data":[]})"),
         CallStatus::Ok,
         {}},
        {"NoList", RowShape::Flat, Response(R"("total_results":0)"), CallStatus::Ok, {}},
        {"AnErrorAnswer",
         RowShape::Flat,
         R"({"error_response":{"code":15,"msg":"Remote service error","sub_code":)"
         R"("isv.invalid-parameter","sub_msg":"q和cat不能同时为空","request_id":"r"}})",
         CallStatus::GatewayError,
         {},
         {"15", "Remote service error", "isv.invalid-parameter", "q和cat不能同时为空"}},
        {"AnAnswerWithoutTheCheckElement",
         RowShape::Flat,
         Response(R"("result_list":{"map_data":[{"item_id":1}]})"),
         CallStatus::CheckElementMissing,
         {}},
        {"AFieldHoldingAnObject",
         RowShape::Flat,
         Response(R"("total_results":1,"result_list":{"map_data":[{"title":{"a":"b"}}]})"),
         CallStatus::ParseFailed,
         {}},
        {"AnXmlRefusalWhereJsonWasAskedFor",
         RowShape::Flat,
         "\xEF\xBB\xBF\n<?xml version=\"1.0\" encoding=\"utf-8\"?><error_response><code>41</code>"
         "<msg>Invalid Arguments:format</msg></error_response><!--top-->",
         CallStatus::GatewayError,
         {},
         {"41", "Invalid Arguments:format", "", ""}},
        {"NotJsonNorXml",
         RowShape::Flat,
         "HTTP gateway says hello",
         CallStatus::NotXml,
         {},
         {"not a JSON answer"}},
        {"TextAfterTheAnswer",
         RowShape::Flat,
         Response(R"("total_results":0)") + R"(,"x":{}})",
         CallStatus::NotXml,
         {},
         {"not a JSON answer"}},
        {"TwoResponses",
         RowShape::Flat,
         R"({"a_response":{"total_results":0},"b_response":{"total_results":0}})",
         CallStatus::NotXml,
         {},
         {"more than one member"}},
        {"TooDeep",
         RowShape::Flat,
         Response(R"("total_results":0,"x":)" + std::string(70, '[') + std::string(70, ']')),
         CallStatus::NotXml,
         {},
         {"deeper than 64"}},
        {"InvalidUtf8",
         RowShape::Flat,
         Response("\"total_results\":0,\"title\":\"\xE4\xB8\""),
         CallStatus::NotXml,
         {},
         {"UTF-8"}},
        {"AnEscapedNul",
         RowShape::Flat,
         Response(R"("total_results":0,"result_list":{"map_data":[{"title":"a\u0000b"}]})"),
         CallStatus::NotXml,
         {},
         {"a string"}},
};

class JsonAnswerTest : public testing::TestWithParam<JsonCase>
{
protected:
    // Const so it can run from the const test body, which is why m_server is mutable.
    int Query(TTaobaokeItem &client, const std::string &body, RowShape shape) const
    {
        m_server.SetBody(body);
        TaobaokeItemConditions conditions;
        conditions.keyword = "dress";
        conditions.nick = "81426935";
        conditions.app_key = "12009127";
        conditions.format = "json";
        TaobaokeItemName name;
        name.gateway_url = m_server.BaseUrl() + "/router/rest";
        TaobaokeItemXML xml;
        // The rows live in the result_list member of the answer.
        xml.taobaoke_items = "result_list";
        // Query fills this pointer; the tests read the rows through Results instead.
        const ATaobaokeItemInfo *result = nullptr;
        return client.Query(conditions, NamesFor(shape), name, xml, result);
    }

    mutable LoopbackServer m_server;
};

std::vector<ItemRow> RowsOf(const ATaobaokeItemInfo &table)
{
    std::vector<ItemRow> rows;
    for (const TaobaokeItemInfo &r : table) {
        // Rows with neither an id nor a title are left out of the comparison.
        if (!r.iid.empty() || !r.title.empty()) {
            rows.push_back({r.iid, r.title, r.price, r.pic_url, r.click_url, r.total_results});
        }
    }
    return rows;
}

TEST_P(JsonAnswerTest, ReadsTheRowsOrSaysWhatWentWrong)
{
    const JsonCase &c = GetParam();
    TTaobaokeItem client;
    // An earlier answer's rows, which a failed call leaves and a good one replaces.
    const std::string earlier = Response(
            R"("total_results":1,"result_list":{"map_data":[{"item_id":99,"title":"old"}]})");
    // Loads one known row first; a failed call below must leave it as it was.
    ASSERT_EQ(Query(client, earlier, RowShape::Flat), 1);

    const int flag = Query(client, c.body, c.shape);
    const CallOutcome &outcome = client.LastOutcome();
    EXPECT_EQ(outcome.status, c.status) << outcome.detail;
    // The flag is 1 only for an Ok call and 0 for every failure.
    EXPECT_EQ(flag, c.status == CallStatus::Ok ? 1 : 0);
    if (c.status == CallStatus::Ok) {
        EXPECT_EQ(RowsOf(client.Results()), c.rows);
        return;
    }
    if (c.status == CallStatus::GatewayError) {
        EXPECT_EQ((std::array{outcome.code, outcome.msg, outcome.sub_code, outcome.sub_msg}),
                  c.said);
    } else {
        EXPECT_NE(outcome.detail.find(c.said[0]), std::string::npos) << outcome.detail;
    }
    // A parse failure may already have changed the rows, so they are checked only for the other
    // failures.
    if (c.status != CallStatus::ParseFailed) {
        EXPECT_EQ(RowsOf(client.Results()), (std::vector<ItemRow>{{"99", "old", "", "", "", "1"}}))
                << "a call that reads no rows leaves the rows as they were";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, JsonAnswerTest, testing::ValuesIn(kCases), CaseNames::ByName());

// The format value decides how the answer is read, whatever its case; anything but json is XML.
// An XML answer is read as XML whatever the format.
TEST(JsonAnswerFormatTest, TheFormatSentDecidesHowTheAnswerIsRead)
{
    const std::string json = Response(R"("total_results":3)");
    const std::string xml = "<r><total_results>3</total_results></r>";

    struct Case
    {
        const char *format;
        const std::string &body;
    };

    // Each case holds a reference to json or xml, so the pointer comparison below tells which body
    // the case expects to be read.
    const Case cases[] = {{"json", json},
                          {"JSON", json},
                          {"Json", json},
                          {"xml", xml},
                          {"", xml},
                          {"XML", xml},
                          {"jsonp", xml}};
    LoopbackServer server;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        for (const std::string *body : {&json, &xml}) {
            server.SetBody(*body);
            TaobaokeItemConditions conditions;
            conditions.keyword = "dress";
            conditions.nick = "velmorapub";
            conditions.app_key = "12009127";
            conditions.format = c.format;
            TaobaokeItemName name;
            name.gateway_url = server.BaseUrl() + "/router/rest";
            TTaobaokeItem client;
            const ATaobaokeItemInfo *result = nullptr;
            const int flag = client.Query(conditions, {}, name, {}, result);
            // Expects success when the body is of the kind the format asks for, or when it is XML,
            // which is read under any format; a JSON body under a non-json format gives 0.
            EXPECT_EQ(flag, body == &c.body || body == &xml ? 1 : 0)
                    << (body == &json ? "the JSON answer" : "the XML answer");
        }
    }
}

} // namespace

} // namespace velmora
