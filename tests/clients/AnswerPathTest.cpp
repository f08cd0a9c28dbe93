// Answer names that are paths ("link_info_dto/cps_long_url"): read alike from XML and JSON
// answers, and asked for in the fields list by their first element.

#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeShop.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// The link converter's answer of today in both formats: the list is data/shop_url_list, each row
// a shop_url_list holding its link in link_info_dto.
const std::string kLinksXml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><tbk_dg_general_link_convert_response><data>"
        "<shop_url_list list=\"true\"><shop_url_list><link_info_dto><seller_id>100546221"
        "</seller_id><cps_long_url>https://s.click/shop?a=1&amp;b=2</cps_long_url></link_info_dto>"
        "<user_id>7</user_id></shop_url_list><shop_url_list><link_info_dto><seller_id>100617755"
        "</seller_id></link_info_dto></shop_url_list></shop_url_list></data>"
        "</tbk_dg_general_link_convert_response>";
const std::string kLinksJson =
        R"({"tbk_dg_general_link_convert_response":{"data":{"shop_url_list":{"shop_url_list":[)"
        R"({"link_info_dto":{"seller_id":100546221,"cps_long_url":"https://s.click/shop?a=1&b=2"},)"
        R"("user_id":7},{"link_info_dto":{"seller_id":"100617755"}}]}}}})";
// The same answers without the list: a converter that found nothing to convert.
const std::string kNoLinksXml = "<tbk_dg_general_link_convert_response><data/>"
                                "</tbk_dg_general_link_convert_response>";
const std::string kNoLinksJson = R"({"tbk_dg_general_link_convert_response":{"data":{}}})";

struct LinkRow
{
    std::string user_id;
    std::string click_url;
    std::string shop_title;

    bool operator==(const LinkRow &) const = default;
};

void PrintTo(const LinkRow &row, std::ostream *out)
{
    *out << "{" << row.user_id << "|" << row.click_url << "|" << row.shop_title << "}";
}

struct LinkCase
{
    const char *name;
    const char *format;
    std::string answer;
    int flag;
    std::vector<LinkRow> rows;
};

const LinkCase kLinkCases[] = {
        {"Xml", "xml", kLinksXml, 1, {{"7", "https://s.click/shop?a=1&b=2", ""}, {"", "", ""}}},
        {"Json", "json", kLinksJson, 1, {{"7", "https://s.click/shop?a=1&b=2", ""}, {"", "", ""}}},
        {"XmlWithoutTheList", "xml", kNoLinksXml, 0, {}},
        {"JsonWithoutTheList", "json", kNoLinksJson, 0, {}},
};

class AnswerPathTest : public testing::TestWithParam<LinkCase>
{};

TEST_P(AnswerPathTest, TheLinkConverterReadsItsListAndLinksThroughPaths)
{
    const LinkCase &c = GetParam();
    LoopbackServer server;
    server.SetBody(c.answer);
    TaobaokeShopConditions conditions;
    conditions.nick = "81426935";
    conditions.sids = "100546221,100617755";
    conditions.app_key = "12009127";
    conditions.format = c.format;
    TaobaokeShopInfo info;
    info.click_url = "link_info_dto/cps_long_url";
    TaobaokeShopName name;
    name.gateway_url = server.BaseUrl() + "/router/rest";
    TaobaokeShopXML xml;
    xml.taobaoke_shop = "shop_url_list";
    xml.taobaoke_shops = "data/shop_url_list"; // the check element too
    TTaobaokeShop client;
    const ATaobaokeShopInfo *result = nullptr;
    ASSERT_EQ(client.Query(conditions, info, name, xml, result), c.flag)
            << client.LastOutcome().detail;
    if (c.flag == 0) {
        EXPECT_EQ(client.LastOutcome().status, CallStatus::CheckElementMissing);
        return;
    }
    std::vector<LinkRow> rows;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const TaobaokeShopInfo &row = client.Results()[i];
        rows.push_back({row.user_id, row.click_url, row.shop_title});
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(client.Results()[c.rows.size()].click_url, "") << "no more rows than the list's";
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         AnswerPathTest,
                         testing::ValuesIn(kLinkCases),
                         CaseNames::ByName());

// A path reads what the steps lead to, and nothing where a step is missing, in an XML answer as
// in the JSON answer of the same shape; plain names read beside them as before.
TEST(AnswerPathReadTest, ReadsTheSameFromXmlAndJson)
{
    const std::string xml =
            "<r><row><a><b><c> deep </c></b><x>1</x></a><plain>p</plain><a>second</a></row></r>";
    const std::string json =
            R"({"r":{"row":[{"a":[{"b":{"c":" deep "},"x":1},"second"],"plain":"p"}]}})";
    for (const bool isJson : {false, true}) {
        SCOPED_TRACE(isJson ? "json" : "xml");
        XmlDocument document;
        if (isJson) {
            document.LoadFromJson(json);
        } else {
            document.LoadFromText(xml);
        }
        const XmlNode row = document.DocumentElement().ChildByName("row");
        std::string deep = "-";
        std::string x = "-";
        std::string plain = "-";
        std::string missing = "-";
        std::string pastText = "-";
        const XmlNode::WantedText wanted[] = {{"a/b/c", &deep},
                                              {"plain", &plain},
                                              {"a/x", &x},
                                              {"a/b/none", &missing},
                                              {"plain/below", &pastText}};
        row.ReadChildTexts(wanted);
        EXPECT_EQ(deep, "deep");
        EXPECT_EQ(x, "1");
        EXPECT_EQ(plain, "p");
        EXPECT_EQ(missing, "");
        EXPECT_EQ(pastText, "");
        EXPECT_EQ(row.ChildByPath("a/b/c").Text(), "deep") << "the first <a> is followed";
    }
}

// Every node below the element, the element included: what reading must leave as it was.
std::size_t NodeCount(const XmlNode &element)
{
    std::size_t count = 1;
    for (auto child = element.FirstChild(); child; child = child->NextSibling()) {
        count += NodeCount(*child);
    }
    return count;
}

// A path of that many steps, each the same name.
std::string RepeatedPath(std::string_view step, std::size_t steps)
{
    std::string path(step);
    for (std::size_t i = 1; i < steps; ++i) {
        path.append("/").append(step);
    }
    return path;
}

// An XML answer whose row nests <a> that many times, the innermost holding "x".
std::string NestedXml(std::size_t depth)
{
    std::string opening;
    std::string closing;
    for (std::size_t i = 0; i < depth; ++i) {
        opening += "<a>";
        closing += "</a>";
    }
    return "<r><row>" + opening + "x" + closing + "</row></r>";
}

struct BoundCase
{
    const char *name;
    bool isJson;
    std::string answer;
    std::string path;  // below the answer's first row
    const char *found; // the text there, or nullptr when nothing is there
};

const std::string kRowsXml = "<r><row><a><b><c>deep</c></b></a></row><row><a/></row></r>";
const std::string kRowsJson = R"({"r":{"row":[{"a":{"b":{"c":"deep"}}},{"a":null}]}})";

const BoundCase kBoundCases[] = {
        {"XmlNormalPath", false, kRowsXml, "a/b/c", "deep"},
        {"JsonNormalPath", true, kRowsJson, "a/b/c", "deep"},
        {"XmlPathAtTheBound",
         false,
         NestedXml(kMaxPathSteps),
         RepeatedPath("a", kMaxPathSteps),
         "x"},
        {"XmlPathOverTheBound",
         false,
         NestedXml(kMaxPathSteps + 1),
         RepeatedPath("a", kMaxPathSteps + 1),
         nullptr},
        {"XmlLongPathOfMissingSteps", false, kRowsXml, RepeatedPath("a", 200'000), nullptr},
        {"JsonLongPathOfMissingSteps", true, kRowsJson, RepeatedPath("a", 200'000), nullptr},
        {"XmlMissingFirstStep", false, kRowsXml, "none/b/c", nullptr},
        {"JsonMissingLastStep", true, kRowsJson, "a/b/none", nullptr},
};

class PathBoundTest : public testing::TestWithParam<BoundCase>
{};

// A path reads what its steps lead to when it has at most kMaxPathSteps steps, and nothing
// otherwise; however it reads, every way of reading it leaves the document as it was.
TEST_P(PathBoundTest, ReadsWithinTheBoundAndNeverGrowsTheDocument)
{
    const BoundCase &c = GetParam();
    XmlDocument document;
    if (c.isJson) {
        document.LoadFromJson(c.answer);
    } else {
        document.LoadFromText(c.answer);
    }
    const XmlNode root = document.DocumentElement();
    const std::size_t nodesBefore = NodeCount(root);
    bool firstRow = true;
    for (auto row = root.FirstChild(); row; row = row->NextSibling(), firstRow = false) {
        const std::size_t childrenBefore = row->ChildCount();
        const auto found = row->FindPath(c.path);
        const std::string byPath = row->ChildByPath(c.path).Text();
        std::string read = "-";
        const XmlNode::WantedText wanted[] = {{c.path, &read}};
        row->ReadChildTexts(wanted);
        EXPECT_EQ(byPath, read);
        EXPECT_EQ(row->ChildCount(), childrenBefore);
        if (!firstRow) {
            continue;
        }
        ASSERT_EQ(found.has_value(), c.found != nullptr);
        EXPECT_EQ(read, c.found ? c.found : "");
        if (found) {
            EXPECT_EQ(found->Text(), c.found);
        }
    }
    EXPECT_EQ(root.ChildByName("none").Text(), "");
    EXPECT_EQ(root.ChildByName("none").ChildCount(), 0u);
    EXPECT_EQ(NodeCount(root), nodesBefore);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathBoundTest, testing::ValuesIn(kBoundCases), CaseNames::ByName());

// A member lookup whose document names a credit element by a path of missing steps reads that
// credit as empty for every member and the rest of each member as before.
TEST(PathBoundTest, ALongCreditPathReadsEmptyBesideTheOtherFields)
{
    std::string answer = "<users_get_response><users>";
    for (int i = 0; i < 40; ++i) {
        answer += "<user><nick>n" + std::to_string(i)
                + "</nick><buyer_credit><level>3</level></buyer_credit><seller_credit><level>5"
                  "</level></seller_credit></user>";
    }
    answer += "</users></users_get_response>";
    LoopbackServer server;
    server.SetBody(answer);
    TaobaoUsersConditions conditions;
    conditions.nicks = "n0";
    conditions.app_key = "12009127";
    conditions.app_secret = "secret";
    TaobaoUsersInfo info;
    TaobaoUsersName name;
    name.gateway_url = server.BaseUrl() + "/router/rest";
    TaobaoUsersXML xml;
    xml.seller_credit = RepeatedPath("a", 200'000);
    TTaobaoUsers client;
    const ATaobaoUsersInfo *result = nullptr;
    ASSERT_EQ(client.Query(conditions, info, name, xml, result), 1) << client.LastOutcome().detail;
    for (int i = 0; i < 40; ++i) {
        const TaobaoUsersInfo &row = client.Results()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.nick, "n" + std::to_string(i));
        EXPECT_EQ(row.buyer_credit.level, "3");
        EXPECT_EQ(row.seller_credit.level, "");
    }
}

struct FieldsCase
{
    const char *name;
    TaobaokeItemInfo info;
    std::string fields;
};

// The names of a search whose rows nest their fields, each asked for once by its first element.
TaobaokeItemInfo NestedItemNames()
{
    TaobaokeItemInfo info;
    info.iid = "item_id";
    info.title = "item_basic_info/title";
    info.price = "price_promotion_info/zk_final_price";
    info.pic_url = "item_basic_info/pict_url";
    info.click_url = "publish_info/click_url";
    info.location = "item_basic_info/provcity";
    info.seller_id = "item_basic_info/seller_id";
    info.shop_title = "item_basic_info/shop_title";
    return info;
}

TaobaokeItemInfo PathBesidePlain()
{
    TaobaokeItemInfo info;
    info.title = "item_basic_info/title";
    info.nick = "item_basic_info";
    info.price = "item_basic_info";
    return info;
}

const FieldsCase kFieldsCases[] = {
        {"PlainNamesAsBefore",
         {},
         "iid,title,nick,pic_url,price,click_url,commission,commission_rate,commission_num,"
         "commission_volume"},
        {"PathsByTheirFirstElementOnce",
         NestedItemNames(),
         "item_id,item_basic_info,nick,price_promotion_info,publish_info,commission,"
         "commission_rate,commission_num,commission_volume"},
        {"APathWhoseElementAPlainNameAsksFor",
         PathBesidePlain(),
         "iid,item_basic_info,pic_url,item_basic_info,click_url,commission,commission_rate,"
         "commission_num,commission_volume"},
};

class FieldsListTest : public testing::TestWithParam<FieldsCase>
{};

TEST_P(FieldsListTest, AsksForEachPathsFirstElementOnce)
{
    TaobaokeItemConditions conditions;
    TaobaokeItemInfo info = GetParam().info;
    TaobaokeItemName name;
    TaobaokeItemXML xml;
    FillRecordDefaults<TaobaokeItemTraits>(conditions, info, name, xml);
    EXPECT_EQ(FieldsList<TaobaokeItemTraits>(info, xml), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Names,
                         FieldsListTest,
                         testing::ValuesIn(kFieldsCases),
                         CaseNames::ByName());

// The member lookup asks for its credit elements by name after the fields; a path among them is
// asked for by its first element, once.
TEST(FieldsListTest, CreditElementsThatArePathsAskForTheirFirstElement)
{
    TaobaoUsersConditions conditions;
    TaobaoUsersInfo info;
    TaobaoUsersName name;
    TaobaoUsersXML xml;
    xml.buyer_credit = "credit/buyer";
    xml.seller_credit = "credit/seller";
    FillRecordDefaults<TaobaoUsersTraits>(conditions, info, name, xml);
    EXPECT_EQ(FieldsList<TaobaoUsersTraits>(info, xml),
              "sex,nick,location.city,location.state,user_id,created,last_visit,credit");
}

} // namespace

} // namespace velmora
