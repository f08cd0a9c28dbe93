#include "clients/SignedRequest.h"
#include "common/Md5.h"
#include "common/PercentCoding.h"
#include "harness/TemporaryFile.h"
#include "sandbox/Catalogue.h"
#include "sandbox/ItemSearch.h"
#include "sandbox/Links.h"
#include "tests/sandbox/TodayTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace velmora {

namespace {

using CaseNames::PrintTo;

constexpr const char *kSearch = "taobao.tbk.dg.material.optional";
constexpr const char *kUpgrade = "taobao.tbk.dg.material.optional.upgrade";
constexpr const char *kConvert = "taobao.tbk.dg.general.link.convert";

std::string ProvCity(const Seller &seller)
{
    return seller.state == seller.city ? seller.city : seller.state + " " + seller.city;
}

// One sandbox speaking today's dialect for the whole suite, and a copy of its catalogue, which
// comes from a fixed seed.
class TodayGatewayTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sandbox = new SandboxServer(TodayOptions());
        s_catalogue = new Catalogue();
    }

    static void TearDownTestSuite()
    {
        delete s_sandbox;
        delete s_catalogue;
    }

    static TodayCall Call(const std::map<std::string, std::string> &params)
    {
        return CallGateway(*s_sandbox, params);
    }

    static const Item &ItemOf(const AnswerRow &row, const std::string &idPath = "item_id")
    {
        const Item *item = s_catalogue->FindItem(std::stoll(row.at(idPath)));
        EXPECT_NE(item, nullptr) << row.at(idPath);
        return item ? *item : s_catalogue->Items().front();
    }

    static SandboxServer *s_sandbox;
    static Catalogue *s_catalogue;
};

SandboxServer *TodayGatewayTest::s_sandbox = nullptr;
Catalogue *TodayGatewayTest::s_catalogue = nullptr;

struct FormatCase
{
    const char *name;
    const char *format;
};

const FormatCase kFormats[] = {{"Xml", "xml"}, {"Json", "json"}};

class TodayFormatTest : public TodayGatewayTest, public testing::WithParamInterface<FormatCase>
{
protected:
    bool Json() const { return std::string_view(GetParam().format) == "json"; }
};

TEST_P(TodayFormatTest, ItemSearchRowsAreFlatAndCarryTheCatalogue)
{
    auto params = AdzoneParams(kSearch, GetParam().format);
    params["q"] = "正品";
    params["page_size"] = "30";
    const TodayCall call = Call(params);
    const GatewayAnswer &answer = call.answer;
    ASSERT_TRUE(answer.Parsed()) << call.raw.body.substr(0, 300);
    EXPECT_EQ(answer.RootName(), "tbk_dg_material_optional_response");
    EXPECT_TRUE(answer.IsNumber("total_results"));
    EXPECT_GT(std::stoll(answer.Text("total_results").value_or("0")), 30);
    EXPECT_TRUE(answer.Text("request_id").has_value());
    EXPECT_EQ(answer.RowName("result_list"), "map_data");
    const std::vector<AnswerRow> rows = answer.Rows("result_list");
    ASSERT_EQ(rows.size(), 30u);
    const std::string root = s_sandbox->SiteRoot();
    for (const AnswerRow &row : rows) {
        const Item &item = ItemOf(row);
        const Seller &seller = s_catalogue->SellerOf(item);
        const std::string iid = std::to_string(item.iid);
        SCOPED_TRACE(iid);
        EXPECT_NE(item.title.find("正品"), std::string::npos);
        EXPECT_EQ(row.at("title"), item.title) << "no highlight markup today";
        EXPECT_EQ(row.at("pict_url"), root + "pic/" + iid + ".jpg");
        EXPECT_EQ(row.at("zk_final_price"), CentsText(item.priceCents));
        EXPECT_GT(std::stod(row.at("reserve_price")), std::stod(row.at("zk_final_price")));
        EXPECT_EQ(row.at("nick"), seller.nick);
        EXPECT_EQ(row.at("seller_id"), std::to_string(seller.userId));
        EXPECT_EQ(row.at("shop_title"), seller.shopTitle);
        EXPECT_EQ(row.at("provcity"), ProvCity(seller));
        EXPECT_EQ(row.at("user_type"), seller.IsMall() ? "1" : "0");
        EXPECT_EQ(row.at("volume"), std::to_string(item.commissionNum));
        const long long dsr = std::stoll(row.at("shop_dsr"));
        EXPECT_TRUE(dsr >= 0 && dsr <= 50000) << dsr;
        EXPECT_TRUE(row.at("url").starts_with(root + "item?id=" + iid + "&")) << row.at("url");
        EXPECT_NE(row.at("url").find("pid=" + std::string(kPublisherId)), std::string::npos);
        EXPECT_GE(row.at("url").size(), kMinClickUrlLength);
        EXPECT_EQ(row.contains("coupon_share_url"), item.CouponCents() > 0);
    }
    if (Json()) {
        for (const char *number : {"item_id", "seller_id", "user_type", "volume", "shop_dsr"}) {
            EXPECT_TRUE(answer.IsNumber(std::string("result_list/map_data/0/") + number)) << number;
        }
        EXPECT_FALSE(answer.IsNumber("result_list/map_data/0/zk_final_price"));
    }
}

TEST_P(TodayFormatTest, TheLinkConverterTurnsSellerIdsIntoShopLinks)
{
    const Seller &first = s_catalogue->Sellers()[3];
    const Seller &second = s_catalogue->Sellers()[700];
    auto params = AdzoneParams(kConvert, GetParam().format);
    params["seller_id_list"] =
            std::to_string(first.userId) + ",999," + std::to_string(second.userId);
    const TodayCall call = Call(params);
    ASSERT_TRUE(call.answer.Parsed()) << call.raw.body.substr(0, 300);
    EXPECT_EQ(call.answer.RootName(), "tbk_dg_general_link_convert_response");
    EXPECT_EQ(call.answer.RowName("data/shop_url_list"), "shop_url_list");
    const std::vector<AnswerRow> rows = call.answer.Rows("data/shop_url_list");
    ASSERT_EQ(rows.size(), 2u) << "an unknown seller has no link";
    const Seller *sellers[] = {&first, &second};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Seller &seller = *sellers[i];
        EXPECT_EQ(rows[i].at("link_info_dto/seller_id"), std::to_string(seller.userId));
        for (const char *field : {"link_info_dto/cps_long_url", "link_info_dto/cps_short_url"}) {
            const std::string &link = rows[i].at(field);
            ASSERT_TRUE(link.starts_with(s_sandbox->SiteRoot()
                                         + "shop?sid=" + std::to_string(seller.sid) + "&"))
                    << link;
            EXPECT_NE(link.find("pid=" + std::string(kPublisherId)), std::string::npos);
            const RawAnswer page = RawGetUrl(*s_sandbox, link);
            EXPECT_EQ(page.status, 200) << link;
            EXPECT_NE(page.body.find(seller.shopTitle), std::string::npos) << link;
        }
    }
}

TEST_P(TodayFormatTest, RetiredMethodsAnswerThatTheApplicationMayNotCallThem)
{
    for (const char *method : {"taobao.taobaoke.items.get",
                               "taobao.users.get",
                               "taobao.shop.get",
                               "taobao.taobaoke.shops.convert",
                               "taobao.taobaoke.listurl.get"}) {
        SCOPED_TRACE(method);
        auto params = TodayParams(method, GetParam().format);
        params["fields"] = "nick";
        params["nick"] = "velmorapub";
        const TodayCall call = Call(params);
        ASSERT_TRUE(call.answer.Parsed()) << call.raw.body;
        EXPECT_EQ(call.answer.RootName(), "error_response");
        EXPECT_EQ(call.answer.Text("code"), "11");
        EXPECT_TRUE(call.answer.IsNumber("code"));
        EXPECT_EQ(call.answer.Text("sub_code"), "isv.permission-api-package-limit");
        EXPECT_FALSE(call.answer.Text("msg").value_or("").empty());
        EXPECT_FALSE(call.answer.Text("sub_msg").value_or("").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         TodayFormatTest,
                         testing::ValuesIn(kFormats),
                         CaseNames::ByName());

struct PlaceCase
{
    const char *name;
    const char *itemloc;
    const char *provcity;
};

class ProvCityTest : public TodayGatewayTest, public testing::WithParamInterface<PlaceCase>
{};

// A place whose state and city are one (a municipality, a country abroad) is written once.
TEST_P(ProvCityTest, IsStateAndCityOrOneWordWhenTheyAreTheSame)
{
    auto params = AdzoneParams(kSearch);
    params["q"] = "正品";
    params["itemloc"] = GetParam().itemloc;
    const auto rows = Call(params).answer.Rows("result_list");
    ASSERT_FALSE(rows.empty());
    for (const AnswerRow &row : rows) {
        EXPECT_EQ(row.at("provcity"), GetParam().provcity);
    }
}

INSTANTIATE_TEST_SUITE_P(Places,
                         ProvCityTest,
                         testing::Values(PlaceCase{"Municipality", "上海", "上海"},
                                         PlaceCase{"City", "温州", "浙江 温州"},
                                         PlaceCase{"Abroad", "日本", "日本"}),
                         CaseNames::ByName());

TEST_F(TodayGatewayTest, TheUpgradedSearchNestsItsRowsAndAnswersJsonOnly)
{
    auto params = AdzoneParams(kUpgrade);
    params["cat"] = "16";
    params["sort"] = "final_promotion_price_asc";
    params["page_size"] = "40";
    const TodayCall call = Call(params);
    ASSERT_TRUE(call.answer.Parsed()) << call.raw.body.substr(0, 300);
    EXPECT_EQ(call.answer.RootName(), "tbk_dg_material_optional_upgrade_response");
    EXPECT_TRUE(call.answer.IsNumber("total_results"));
    const auto rows = call.answer.Rows("result_list");
    ASSERT_EQ(rows.size(), 40u);
    std::vector<double> finalPrices;
    for (const AnswerRow &row : rows) {
        const Item &item = ItemOf(row);
        const Seller &seller = s_catalogue->SellerOf(item);
        EXPECT_EQ(item.topCid, 16);
        EXPECT_EQ(row.at("item_basic_info/title"), item.title);
        EXPECT_EQ(row.at("item_basic_info/pict_url"), PicUrl(s_sandbox->SiteRoot(), item));
        EXPECT_EQ(row.at("item_basic_info/seller_id"), std::to_string(seller.userId));
        EXPECT_EQ(row.at("item_basic_info/shop_title"), seller.shopTitle);
        EXPECT_EQ(row.at("item_basic_info/provcity"), ProvCity(seller));
        EXPECT_EQ(row.at("item_basic_info/user_type"), seller.IsMall() ? "1" : "0");
        EXPECT_EQ(row.at("price_promotion_info/zk_final_price"), CentsText(item.priceCents));
        EXPECT_EQ(row.at("price_promotion_info/final_promotion_price"),
                  CentsText(item.priceCents - item.CouponCents()));
        EXPECT_TRUE(row.at("publish_info/click_url")
                            .starts_with(s_sandbox->SiteRoot()
                                         + "item?id=" + std::to_string(item.iid) + "&"));
        for (const auto &[path, text] : row) {
            EXPECT_EQ(path.find("nick"), std::string::npos) << path;
            EXPECT_EQ(path.find("shop_dsr"), std::string::npos) << path;
        }
        finalPrices.push_back(std::stod(row.at("price_promotion_info/final_promotion_price")));
    }
    EXPECT_TRUE(std::ranges::is_sorted(finalPrices));
    EXPECT_TRUE(call.answer.IsNumber("result_list/map_data/0/item_basic_info/seller_id"));

    for (const char *format : {"xml", ""}) {
        auto xml = params;
        if (*format == '\0') {
            xml.erase("format");
        } else {
            xml["format"] = format;
        }
        const TodayCall refused = CallGateway(*s_sandbox, xml);
        GatewayAnswer answer(refused.raw.body, false);
        ASSERT_TRUE(answer.Parsed()) << refused.raw.body;
        EXPECT_EQ(answer.RootName(), "error_response") << format;
        EXPECT_EQ(answer.Text("code"), "41") << format;
    }
}

struct RefusalCase
{
    const char *name;
    const char *method;
    std::map<std::string, std::string> change; // an empty value removes the parameter
    const char *code;
    const char *subCode; // empty: none expected
};

const RefusalCase kRefusals[] = {
        {"NeitherKeywordNorCategory", kSearch, {{"q", ""}}, "50", "isv.invalid-parameter"},
        {"NeitherForTheUpgrade", kUpgrade, {{"q", ""}}, "50", "isv.invalid-parameter"},
        {"AnotherAdzone", kSearch, {{"adzone_id", "10011550"}}, "50", "isv.invalid-parameter"},
        {"AnotherAdzoneToConvert",
         kConvert,
         {{"adzone_id", "10011550"}},
         "50",
         "isv.invalid-parameter"},
        {"NoAdzone", kSearch, {{"adzone_id", ""}}, "40", ""},
        {"NoSellers", kConvert, {{"seller_id_list", ""}}, "40", ""},
        {"PageTooLarge", kSearch, {{"page_size", "101"}}, "41", ""},
        {"SortKeyOf2010", kSearch, {{"sort", "price_desc"}}, "41", ""},
        {"SortKeyOfTheUpgrade", kSearch, {{"sort", "match_des"}}, "41", ""},
        {"FlagNotTrueOrFalse", kSearch, {{"is_tmall", "1"}}, "41", ""},
};

class RefusalTest : public TodayGatewayTest, public testing::WithParamInterface<RefusalCase>
{};

TEST_P(RefusalTest, IsAnErrorResponseWithItsCode)
{
    auto params = AdzoneParams(GetParam().method);
    params["q"] = "连衣裙";
    params["seller_id_list"] = std::to_string(s_catalogue->Sellers().front().userId);
    for (const auto &[name, value] : GetParam().change) {
        if (value.empty()) {
            params.erase(name);
        } else {
            params[name] = value;
        }
    }
    const TodayCall call = Call(params);
    ASSERT_TRUE(call.answer.Parsed()) << call.raw.body;
    EXPECT_EQ(call.answer.RootName(), "error_response");
    EXPECT_EQ(call.answer.Text("code"), GetParam().code);
    if (*GetParam().subCode != '\0') {
        EXPECT_EQ(call.answer.Text("sub_code"), GetParam().subCode);
        EXPECT_FALSE(call.answer.Text("sub_msg").value_or("").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusalTest, testing::ValuesIn(kRefusals), CaseNames::ByName());

TEST_F(TodayGatewayTest, TheRefusalOfASearchWithNeitherSaysWhatIsMissing)
{
    const TodayCall call = Call(AdzoneParams(kSearch));
    const std::string reason = call.answer.Text("sub_msg").value_or("");
    EXPECT_NE(reason.find('q'), std::string::npos) << reason;
    EXPECT_NE(reason.find("cat"), std::string::npos) << reason;
}

TEST_F(TodayGatewayTest, SearchFiltersBoundEveryRow)
{
    auto params = AdzoneParams(kSearch);
    params["cat"] = "1512,50012081";
    params["start_price"] = "500";
    params["end_price"] = "2000";
    params["is_tmall"] = "true";
    params["has_coupon"] = "true";
    params["sort"] = "total_sales_des";
    params["page_size"] = "100";
    const auto rows = Call(params).answer.Rows("result_list");
    ASSERT_GT(rows.size(), 3u);
    long long previousVolume = std::numeric_limits<long long>::max();
    for (const AnswerRow &row : rows) {
        const Item &item = ItemOf(row);
        EXPECT_TRUE(item.topCid == 1512 || item.topCid == 50012081) << item.topCid;
        EXPECT_GE(item.priceCents, 50000);
        EXPECT_LE(item.priceCents, 200000);
        EXPECT_EQ(row.at("user_type"), "1");
        EXPECT_TRUE(row.contains("coupon_share_url"));
        EXPECT_LE(item.commissionNum, previousVolume);
        previousVolume = item.commissionNum;
    }
}

struct TimestampCase
{
    const char *name;
    std::function<std::string()> timestamp;
    const char *code; // empty: answered
};

const TimestampCase kTimestamps[] = {
        {"Now", [] { return LocalTimestamp(); }, ""},
        {"FiveMinutesAgo", [] { return LocalTimestampAt(std::time(nullptr) - 300); }, ""},
        {"ElevenMinutesAgo", [] { return LocalTimestampAt(std::time(nullptr) - 660); }, "31"},
        {"ElevenMinutesAhead", [] { return LocalTimestampAt(std::time(nullptr) + 660); }, "31"},
        {"TheFixedTimeOf2010", [] { return std::string("2010-01-26 12:29:01"); }, "31"},
};

class TimestampTest : public TodayGatewayTest, public testing::WithParamInterface<TimestampCase>
{};

TEST_P(TimestampTest, MoreThanTenMinutesFromTheClockIsRefused)
{
    auto params = TodayParams("taobao.itemcats.get", "xml");
    params["fields"] = "cid,name";
    params["timestamp"] = GetParam().timestamp();
    const TodayCall call = Call(params);
    ASSERT_TRUE(call.answer.Parsed()) << call.raw.body;
    if (*GetParam().code == '\0') {
        EXPECT_EQ(call.answer.RootName(), "itemcats_get_response");
    } else {
        EXPECT_EQ(call.answer.RootName(), "error_response");
        EXPECT_EQ(call.answer.Text("code"), GetParam().code);
        EXPECT_EQ(call.answer.Text("msg"), "Invalid Timestamp");
    }
}

INSTANTIATE_TEST_SUITE_P(Times, TimestampTest, testing::ValuesIn(kTimestamps), CaseNames::ByName());

// The gateway signs what was sent, in byte order of the names: an upper-case name comes before
// every lower-case one, and adzone_id before app_key.
TEST_F(TodayGatewayTest, TheSignatureIsOverTheNamesSentInByteOrder)
{
    auto params = AdzoneParams(kSearch);
    params["q"] = "连衣裙";
    params["Zone"] = "an extra parameter, which the search leaves alone";
    params["fields"] = "num_iid,title";
    const TodayCall sorted = Call(params);
    EXPECT_EQ(sorted.answer.RootName(), "tbk_dg_material_optional_response") << sorted.raw.body;

    // Signed with app_key first and the rest sorted, as a gateway that sorts only the method's
    // own parameters would take it.
    std::string signText = s_sandbox->AppSecret() + "app_key" + s_sandbox->AppKey();
    std::string path = "/router/rest?app_key=" + s_sandbox->AppKey() + "&";
    for (const auto &[name, value] : params) {
        signText += name + value;
        path += name + "=" + UrlEncode(value) + "&";
    }
    path += "sign=" + Md5Hex(signText + s_sandbox->AppSecret());
    GatewayAnswer unsorted(RawGet(*s_sandbox, path).body, true);
    EXPECT_EQ(unsorted.Text("code"), "25");
}

TEST_F(TodayGatewayTest, TheServedDocumentIsTodaysWithEveryPlaceholderFilled)
{
    const RawAnswer served = RawGet(*s_sandbox, "/" + s_sandbox->ConfigPath());
    ASSERT_EQ(served.status, 200);
    for (const char *placeholder :
         {"@GATEWAY_URL@", "@APP_KEY@", "@APP_SECRET@", "@PID@", "@SEARCH_PAGE@"}) {
        EXPECT_EQ(served.body.find(placeholder), std::string::npos) << placeholder;
    }
    GatewayAnswer document(served.body, false);
    ASSERT_TRUE(document.Parsed());
    EXPECT_EQ(document.RootName(), "config");
    EXPECT_EQ(document.Text("api/app_key"), s_sandbox->AppKey());
    EXPECT_EQ(document.Text("api/app_sec"), s_sandbox->AppSecret());
    const std::string pid = document.Text("api/pid").value_or("");
    EXPECT_EQ(pid, s_sandbox->PublisherId());
    EXPECT_TRUE(pid.starts_with("mm_") && pid.ends_with("_" + std::string(kAdzoneId))) << pid;
    EXPECT_EQ(document.Text("TaobaokeItem/name/http"), s_sandbox->GatewayUrl());
    EXPECT_EQ(document.Text("TaobaokeItem/cond/method"), kSearch);

    // The keyword button's address, filled in as the document says, finds the keyword's items.
    std::string address = document.Text("TaobaokeListurl/extra/address").value_or("");
    ASSERT_TRUE(address.starts_with(s_sandbox->SearchPage() + "?")) << address;
    address.replace(address.find("{keyword}"), 9, UrlEncode("连衣裙"));
    address.replace(address.find("{pid}"), 5, UrlEncode(pid));
    const RawAnswer page = RawGetUrl(*s_sandbox, address);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("连衣裙"), std::string::npos);
    EXPECT_EQ(page.body.find("共 0 件"), std::string::npos);
}

struct DialectCase
{
    const char *name;
    Dialect dialect;
};

const DialectCase kDialects[] = {{"Of2010", Dialect::Of2010}, {"Today", Dialect::Today}};

class ConfigFileTest : public testing::TestWithParam<DialectCase>
{};

TEST_P(ConfigFileTest, AFileOfTheTestersHasEveryPlaceholderFilled)
{
    const TemporaryFile file("<config><a>@GATEWAY_URL@</a><b>@APP_KEY@</b><c>@APP_SECRET@</c>"
                             "<d>@PID@</d><e>@SEARCH_PAGE@</e></config>");
    SandboxOptions options = QuietOptions();
    options.dialect = GetParam().dialect;
    options.configDocumentFile = file.Path();
    const SandboxServer sandbox(options);
    const RawAnswer served = RawGet(sandbox, "/" + sandbox.ConfigPath());
    EXPECT_EQ(served.body,
              "<config><a>" + sandbox.GatewayUrl() + "</a><b>" + sandbox.AppKey() + "</b><c>"
                      + sandbox.AppSecret() + "</c><d>" + sandbox.PublisherId() + "</d><e>"
                      + sandbox.SearchPage() + "</e></config>");
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         ConfigFileTest,
                         testing::ValuesIn(kDialects),
                         CaseNames::ByName());

} // namespace

} // namespace velmora

namespace velmora {

namespace {

struct SharedCase
{
    const char *name;
    Dialect dialect;
    const char *method;
    const char *format;
    const char *code; // empty: answered with categories
};

// The same category request to both dialects: today's answers it as 2010 did, in JSON too.
const SharedCase kShared[] = {
        {"CategoriesOf2010", Dialect::Of2010, "taobao.itemcats.get", "xml", ""},
        {"CategoriesToday", Dialect::Today, "taobao.itemcats.get", "xml", ""},
        {"CategoriesTodayInJson", Dialect::Today, "taobao.itemcats.get", "json", ""},
        {"JsonIsNoFormatOf2010", Dialect::Of2010, "taobao.itemcats.get", "json", "41"},
        {"TodaysSearchIsNoMethodOf2010",
         Dialect::Of2010,
         "taobao.tbk.dg.material.optional",
         "xml",
         "22"},
        {"UnknownMethodToday", Dialect::Today, "taobao.tbk.item.get", "json", "22"},
        {"TheSearchOf2010IsRetiredToday", Dialect::Today, "taobao.taobaoke.items.get", "xml", "11"},
};

class SharedShapeTest : public testing::TestWithParam<SharedCase>
{};

TEST_P(SharedShapeTest, AnswersInItsDialect)
{
    SandboxOptions options = QuietOptions();
    options.dialect = GetParam().dialect;
    const SandboxServer sandbox(options);
    auto params = TodayParams(GetParam().method, GetParam().format);
    params["fields"] = "cid,parent_cid,name,is_parent";
    params["parent_cid"] = "0";
    // The gateway of 2010 answers XML whatever format was asked for.
    const bool json =
            GetParam().dialect == Dialect::Today && std::string_view(GetParam().format) == "json";
    const RawAnswer raw = CallGateway(sandbox, params).raw;
    const GatewayAnswer answer(raw.body, json);
    ASSERT_TRUE(answer.Parsed()) << raw.body.substr(0, 300);
    if (*GetParam().code != '\0') {
        EXPECT_EQ(answer.RootName(), "error_response");
        EXPECT_EQ(answer.Text("code"), GetParam().code);
        return;
    }
    EXPECT_EQ(answer.RootName(), "itemcats_get_response");
    EXPECT_EQ(answer.RowName("item_cats"), "item_cat");
    const auto rows = answer.Rows("item_cats");
    ASSERT_EQ(rows.size(), Catalogue().TopLevel().size());
    EXPECT_EQ(rows.front().at("name"), "数码相机/摄像机/摄影器材");
    EXPECT_EQ(rows.front().at("is_parent"), "true");
    if (json) {
        EXPECT_TRUE(answer.IsNumber("item_cats/item_cat/0/cid"));
        EXPECT_FALSE(answer.IsNumber("item_cats/item_cat/0/name"));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         SharedShapeTest,
                         testing::ValuesIn(kShared),
                         CaseNames::ByName());

TEST(TodayCategoriesTest, AreTheXmlOf2010WithTheRequestNamed)
{
    SandboxOptions options = QuietOptions();
    const SandboxServer of2010(options);
    options.dialect = Dialect::Today;
    const SandboxServer today(options);
    for (const char *parent : {"0", "16", "50012472"}) {
        auto params = TodayParams("taobao.itemcats.get", "xml");
        params["fields"] = "cid,parent_cid,name,is_parent,status,sort_order";
        params["parent_cid"] = parent;
        const std::string old = CallGateway(of2010, params).raw.body;
        std::string now = CallGateway(today, params).raw.body;
        const auto id = now.find("<request_id>");
        ASSERT_NE(id, std::string::npos);
        now.erase(id, now.find("</request_id>") + 13 - id);
        EXPECT_EQ(now, old) << parent;
    }
}

struct SchemeCase
{
    const char *name;
    bool https;
};

class SchemeTest : public testing::TestWithParam<SchemeCase>
{};

// Today's marketplace hands its addresses out without a scheme, which a browser takes as https;
// over plain http the sandbox keeps the scheme, since such an address would not reach it.
TEST_P(SchemeTest, TodaysAddressesGoWithoutTheSchemeOnlyOverHttps)
{
    const TemporaryFile caFile("");
    SandboxOptions options = GetParam().https ? HttpsOptions(caFile) : QuietOptions();
    options.dialect = Dialect::Today;
    const SandboxServer sandbox(options);
    const std::string root = sandbox.SiteRoot();
    const std::string expected = GetParam().https ? root.substr(6) : root;
    ASSERT_EQ(root.starts_with("https://"), GetParam().https);
    const std::string ca = GetParam().https ? caFile.Path() : std::string{};

    auto search = AdzoneParams("taobao.tbk.dg.material.optional");
    search["q"] = "正品";
    search["has_coupon"] = "true";
    const auto rows = CallGateway(sandbox, search, ca).answer.Rows("result_list");
    ASSERT_FALSE(rows.empty());
    auto convert = AdzoneParams("taobao.tbk.dg.general.link.convert");
    convert["seller_id_list"] = rows.front().at("seller_id");
    const auto links = CallGateway(sandbox, convert, ca).answer.Rows("data/shop_url_list");
    ASSERT_EQ(links.size(), 1u);
    const std::string addresses[] = {rows.front().at("url"),
                                     rows.front().at("pict_url"),
                                     rows.front().at("coupon_share_url"),
                                     links.front().at("link_info_dto/cps_long_url"),
                                     links.front().at("link_info_dto/cps_short_url")};
    for (const std::string &address : addresses) {
        EXPECT_TRUE(address.starts_with(expected)) << address;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes,
                         SchemeTest,
                         testing::Values(SchemeCase{"Http", false}, SchemeCase{"Https", true}),
                         CaseNames::ByName());

struct JsonFaultCase
{
    const char *name;
    std::function<void(SandboxFaults &, const std::string &method)> set;
    std::function<void(const RawAnswer &)> check;
};

bool ReadsAsJson(const std::string &body)
{
    return !nlohmann::json::parse(body, nullptr, false).is_discarded();
}

const JsonFaultCase kJsonFaults[] = {
        {"Http500",
         [](SandboxFaults &f, const std::string &m) { f.http500.insert(m); },
         [](const RawAnswer &a) {
             EXPECT_EQ(a.status, 500);
         }},
        {"NeitherXmlNorJson",
         [](SandboxFaults &f, const std::string &m) { f.notXml.insert(m); },
         [](const RawAnswer &a) {
             EXPECT_EQ(a.status, 200);
             EXPECT_FALSE(ReadsAsJson(a.body));
             EXPECT_FALSE(GatewayAnswer(a.body, false).Parsed());
         }},
        {"Error",
         [](SandboxFaults &f, const std::string &m) { f.errorAnswer[m] = 25; },
         [](const RawAnswer &a) {
             const GatewayAnswer answer(a.body, true);
             EXPECT_EQ(answer.RootName(), "error_response");
             EXPECT_EQ(answer.Text("code"), "25");
             EXPECT_TRUE(answer.IsNumber("code"));
         }},
        {"Overflow",
         [](SandboxFaults &f, const std::string &m) { f.overflowRows.insert(m); },
         [](const RawAnswer &a) {
             EXPECT_EQ(GatewayAnswer(a.body, true).Rows("result_list").size(), 45u);
         }},
        {"AnswerSize",
         [](SandboxFaults &f, const std::string &m) { f.answerSize[m] = 300000; },
         [](const RawAnswer &a) {
             EXPECT_EQ(a.body.size(), 300000u);
             EXPECT_TRUE(ReadsAsJson(a.body)) << "the answer padded with blanks";
         }},
        {"Truncated",
         [](SandboxFaults &f, const std::string &m) { f.truncatedBody.insert(m); },
         [](const RawAnswer &a) {
             EXPECT_FALSE(a.received);
         }},
        {"MalformedUtf8",
         [](SandboxFaults &f, const std::string &m) { f.malformedUtf8.insert(m); },
         [](const RawAnswer &a) {
             EXPECT_EQ(a.status, 200);
             EXPECT_FALSE(ReadsAsJson(a.body)) << "JSON text must be UTF-8";
         }},
        {"ChildInField",
         [](SandboxFaults &f, const std::string &m) { f.childInField.insert(m); },
         [](const RawAnswer &a) {
             const GatewayAnswer answer(a.body, true);
             ASSERT_TRUE(answer.Parsed());
             EXPECT_FALSE(answer.Text("total_results").has_value()) << "an object instead";
         }},
};

class JsonFaultTest : public testing::TestWithParam<JsonFaultCase>
{};

TEST_P(JsonFaultTest, AJsonAnswerTakesTheFault)
{
    const std::string method = "taobao.tbk.dg.material.optional";
    SandboxOptions options = TodayOptions();
    GetParam().set(options.faults, method);
    const SandboxServer sandbox(options);
    auto params = AdzoneParams(method);
    params["q"] = "正品";
    params["page_size"] = "40";
    GetParam().check(RawGet(sandbox, SortedSignedPath(sandbox, params)));
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         JsonFaultTest,
                         testing::ValuesIn(kJsonFaults),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
