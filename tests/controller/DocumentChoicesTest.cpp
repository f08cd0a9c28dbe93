/*
 * Pins down how the config document's extras become the form's choices. Tables check the small
 * helpers one by one: the adzone cut from a publisher id, list entries mapped to values, a place
 * joined for display, address templates filled with encoded values, a scheme added to scheme-less
 * links, and the failure text shown to the shopper. ReadDocumentChoices is then checked as a
 * whole, with empty extras against set ones and a table of shop routes.
 */
#include "controller/DocumentChoices.h"
#include "controller/SearchFailure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The id is trimmed and the digits after its last underscore form the adzone. A missing
// underscore, nothing after it, or a non-digit there gives an empty adzone, so " mm_1_2_3\n" gives
// "3" while "mm_1_2_3x" gives none.
TEST(DocumentChoicesTest, TheAdzoneIsThePublisherIdsLastNumber)
{
    struct Case
    {
        const char *publisherId;
        const char *adzone;
    };

    for (const Case &c : {Case{"mm_10011550_40282_81426935", "81426935"},
                          Case{" mm_1_2_3\n", "3"},
                          Case{"mm_1_2_", ""},
                          Case{"mm_1_2_3x", ""},
                          Case{"81426935", ""},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.publisherId);
        EXPECT_EQ(AdzoneOf(c.publisherId), c.adzone);
    }
}

// The mapping is split into pieces at ';', each piece at its first '=', and both sides are
// trimmed, as are the window's entries. The result holds one slot per entry in order, and an entry
// that no piece names stays empty, which hides it. A mapping that is empty after trimming gives no
// result, so the window keeps its own list.
TEST(DocumentChoicesTest, ListEntriesMapByTheirTextAndTheRestAreHidden)
{
    const std::vector<std::string> entries{"默认排序", "按价格从低到高 ", "按信用从高到低", "北京"};

    struct Case
    {
        const char *name;
        const char *mapping;
        std::optional<ListValues> values;
    };

    const Case cases[] = {
            {"empty keeps the window's own", "", std::nullopt},
            {"spaces only keep the window's own", "  ", std::nullopt},
            {"entry=value, spaces around both",
             " 默认排序 = ; 按价格从低到高=price_asc",
             ListValues{"", "price_asc", std::nullopt, std::nullopt}},
            {"an entry alone is its own value",
             "北京;按信用从高到低=",
             ListValues{std::nullopt, std::nullopt, "", "北京"}},
            {"the first mapping of an entry wins, unknown entries are skipped",
             "北京=a;北京=b;上海=c;;=d",
             ListValues{std::nullopt, std::nullopt, std::nullopt, "a"}},
            {"a value may hold =",
             "北京=a=b",
             ListValues{std::nullopt, std::nullopt, std::nullopt, "a=b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapListEntries(c.mapping, entries), c.values);
    }
}

// Whitespace between and around the parts is dropped, including the escaped bytes of the sixth
// case, and a place whose two parts are equal shows only one of them.
TEST(DocumentChoicesTest, APlaceShowsAsTheSellerLookupsStateAndCityDid)
{
    struct Case
    {
        const char *place;
        const char *shown;
    };

    for (const Case &c : {Case{"浙江 温州", "浙江温州"},
                          Case{"浙江温州", "浙江温州"},
                          Case{"上海", "上海"},
                          Case{"上海 上海", "上海"},
                          Case{" 广东\t深圳 ", "广东深圳"},
                          Case{"浙江\xE3\x80\x80杭州", "浙江杭州"},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(ShownPlace(c.place), c.shown);
    }
}

// Each {name} that has a value is replaced by that value percent-encoded, so '&', '=' and '#'
// cannot start a parameter or fragment, and inserted braces cannot form a field to fill again.
// Names without a value and an unclosed brace stay as written.
TEST(DocumentChoicesTest, AnAddressTemplateGetsItsFieldsAsQueryValues)
{
    struct Case
    {
        const char *name;
        const char *addressTemplate;
        const char *keyword;
        const char *address;
    };

    const Case cases[] = {
            {"both fields",
             "https://s.example/search?q={keyword}&pid={pid}",
             "连衣裙",
             "https://s.example/search?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&pid=mm_1_2_3"},
            {"a value cannot add a parameter",
             "https://s.example/?q={keyword}",
             "a&pid=x#y",
             "https://s.example/?q=a%26pid%3Dx%23y"},
            {"an inserted field name is not filled again",
             "https://s.example/?q={keyword}",
             "{pid}",
             "https://s.example/?q=%7Bpid%7D"},
            {"unknown and unclosed braces stay",
             "https://s.example/{other}/{keyword",
             "x",
             "https://s.example/{other}/{keyword"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillAddressTemplate(c.addressTemplate,
                                      {{"keyword", c.keyword}, {"pid", "mm_1_2_3"}}),
                  c.address);
    }
}

// A filled value stays inside the path segment, query or fragment where the template puts it: a
// value that would make its segment a step of the path or a step up gives no address at all.
TEST(DocumentChoicesTest, AFilledValueCannotClimbTheTemplatesPath)
{
    constexpr const char *kShop = "https://shop.example.com/shop/{seller_id}/index.htm";

    struct Case
    {
        const char *name;
        const char *addressTemplate;
        const char *sellerId;
        const char *address; // empty: no address
    };

    // The check applies to the finished segment: ".", ".." and their encoded forms in either
    // letter case give an empty address, while "..." and "a..b" count as names. Slash, backslash,
    // '?' and '#' in the value are encoded. The template's own text counts too: ".{seller_id}"
    // filled with "." makes ".." and is refused, but "{seller_id}.htm" makes "..htm" and passes.
    const Case cases[] = {
            {"an ordinary id",
             kShop,
             "2200791371",
             "https://shop.example.com/shop/2200791371/index.htm"},
            {"a step up", kShop, "..", ""},
            {"a step", kShop, ".", ""},
            {"a step up, encoded", kShop, "%2e%2e", ""},
            {"a step up, half encoded", kShop, ".%2E", ""},
            {"a step up, the other half encoded", kShop, "%2E.", ""},
            {"a step, encoded", kShop, "%2e", ""},
            {"three dots are a name", kShop, "...", "https://shop.example.com/shop/.../index.htm"},
            {"a name with dots", kShop, "a..b", "https://shop.example.com/shop/a..b/index.htm"},
            {"slashes cannot part the segment",
             kShop,
             "../../x",
             "https://shop.example.com/shop/..%2F..%2Fx/index.htm"},
            {"backslashes cannot part the segment",
             kShop,
             "..\\x",
             "https://shop.example.com/shop/..%5Cx/index.htm"},
            {"no query or fragment",
             kShop,
             "x?y#z",
             "https://shop.example.com/shop/x%3Fy%23z/index.htm"},
            {"an empty id", kShop, "", "https://shop.example.com/shop//index.htm"},
            {"the last segment", "https://shop.example.com/shop/{seller_id}", "..", ""},
            {"a dot of the template's own", "https://shop.example.com/shop/.{seller_id}/", ".", ""},
            {"a dot of the template's own, encoded",
             "https://shop.example.com/shop/%2E{seller_id}/",
             ".",
             ""},
            {"a dot before a suffix",
             "https://shop.example.com/shop/{seller_id}.htm",
             ".",
             "https://shop.example.com/shop/..htm"},
            {"backslashes of the template part its segments",
             "https://shop.example.com\\shop\\{seller_id}",
             "..",
             ""},
            {"without a scheme", "//shop.example.com/shop/{seller_id}/", "..", ""},
            {"in the query",
             "https://shop.example.com/s?id={seller_id}",
             "..",
             "https://shop.example.com/s?id=.."},
            {"in the fragment",
             "https://shop.example.com/s#{seller_id}",
             "..",
             "https://shop.example.com/s#.."},
            {"the template's own steps are its own",
             "https://shop.example.com/a/../{seller_id}/",
             "x",
             "https://shop.example.com/a/../x/"},
    };
    // The template's backslashes part segments, and a template that starts with // is checked the
    // same way. In the query or fragment ".." is kept, as is a "../" the template itself holds. No
    // template here names nick, so its value goes unused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
                FillAddressTemplate(c.addressTemplate, {{"seller_id", c.sellerId}, {"nick", "n"}}),
                c.address);
    }
}

// A template without a scheme is taken as https, as the links of the answers are.
TEST(DocumentChoicesTest, ATemplateWithoutASchemeGivesAnHttpsAddress)
{
    struct Case
    {
        const char *addressTemplate;
        const char *address;
    };

    // Only a leading "//" gets https; a scheme in any letter case and a path from the root stay as
    // written, and the keyword is encoded in each case.
    for (const Case &c : {Case{"//s.example.com/s?q={keyword}",
                               "https://s.example.com/s?q=%E8%BF%9E%E8%A1%A3%E8%A3%99"},
                          Case{"http://s.example.com/s?q={keyword}",
                               "http://s.example.com/s?q=%E8%BF%9E%E8%A1%A3%E8%A3%99"},
                          Case{"HTTPS://s.example.com/s?q={keyword}",
                               "HTTPS://s.example.com/s?q=%E8%BF%9E%E8%A1%A3%E8%A3%99"},
                          Case{"/s?q={keyword}", "/s?q=%E8%BF%9E%E8%A1%A3%E8%A3%99"}}) {
        SCOPED_TRACE(c.addressTemplate);
        EXPECT_EQ(FillAddressTemplate(c.addressTemplate, {{"keyword", "连衣裙"}}), c.address);
    }
}

TEST(DocumentChoicesTest, OnlyAnAddressWithoutASchemeGetsHttps)
{
    // Answered links follow the same rule, and an empty link stays empty.
    EXPECT_EQ(WithScheme("//s.click.example/t?e=1"), "https://s.click.example/t?e=1");
    EXPECT_EQ(WithScheme("http://img.example/a.jpg"), "http://img.example/a.jpg");
    EXPECT_EQ(WithScheme("/relative"), "/relative");
    EXPECT_EQ(WithScheme(""), "");
}

TEST(DocumentChoicesTest, TheSectionsExtrasChooseTheRoutes)
{
    const std::vector<std::string> sort{"默认排序", "按信用从高到低"};
    const std::vector<std::string> places{"所有地区", "北京"};

    // With empty extras: seller credit is on, there is no adzone, both window lists are kept, the
    // shop link goes through lookup then converter, the keyword link goes through its method, and
    // there is no all-categories id.
    const DocumentChoices of2010 = ReadDocumentChoices({}, sort, places);
    EXPECT_TRUE(of2010.sellerCredit);
    EXPECT_EQ(of2010.adzone, "");
    EXPECT_FALSE(of2010.sortValues);
    EXPECT_FALSE(of2010.locationValues);
    EXPECT_EQ(of2010.shopRoute, ShopRoute::LookupThenConverter);
    EXPECT_EQ(of2010.keywordRoute, KeywordRoute::Method);
    EXPECT_EQ(of2010.allCategoriesId, std::nullopt);

    DocumentExtras today;
    today.publisherId = "mm_1_2_3";
    today.users.enabled = "no";
    today.shop.enabled = "no";
    today.shopLink.input = "seller_id";
    today.keywordLink.enabled = "no";
    today.keywordLink.address = "https://s.example/?q={keyword}";
    today.items.sort_orders = "默认排序=";
    today.items.opening_keyword = " 女装 ";
    today.items.all_categories = " none ";
    // Values are trimmed: " 女装 " opens as "女装" and " none " gives an empty all-categories id,
    // while a number is passed on as written.
    const DocumentChoices choices = ReadDocumentChoices(today, sort, places);
    EXPECT_FALSE(choices.sellerCredit);
    EXPECT_EQ(choices.adzone, "3");
    EXPECT_EQ(choices.openingKeyword, "女装");
    EXPECT_EQ(choices.allCategoriesId, "");
    // choices was read before this change, so its empty id holds; only the new read sees the
    // number.
    today.items.all_categories = "50010788";
    EXPECT_EQ(ReadDocumentChoices(today, sort, places).allCategoriesId, "50010788");
    EXPECT_EQ(choices.sortValues, (ListValues{"", std::nullopt}));
    EXPECT_EQ(choices.shopRoute, ShopRoute::ConverterBySellerId);
    EXPECT_EQ(choices.keywordRoute, KeywordRoute::AddressTemplate);

    struct Case
    {
        const char *name;
        const char *shopEnabled;
        const char *converterEnabled;
        const char *input;
        const char *address;
        ShopRoute route;
    };

    // With a shop lookup, the default, the converter follows it. Without a lookup, a converter
    // taking seller_id is called directly, while one taking the shop id gives way to the address
    // template. A disabled converter uses the address if one is set and otherwise gives no shop
    // link.
    const Case cases[] = {
            {"converter by seller id", "no", "", "seller_id", "", ShopRoute::ConverterBySellerId},
            {"shop lookup, then converter", "", "", "", "", ShopRoute::LookupThenConverter},
            {"no lookup and a shop id converter: the address",
             "no",
             "",
             "",
             "x",
             ShopRoute::AddressTemplate},
            {"no converter: the address", "", "no", "seller_id", "x", ShopRoute::AddressTemplate},
            {"no converter and no address: no link", "", "no", "", "", ShopRoute::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentExtras extras;
        extras.shop.enabled = c.shopEnabled;
        extras.shopLink.enabled = c.converterEnabled;
        extras.shopLink.input = c.input;
        extras.shopLink.address = c.address;
        EXPECT_EQ(ReadDocumentChoices(extras, sort, places).shopRoute, c.route);
    }
    // A disabled keyword converter with no address template gives no keyword link; with a
    // template, as in today above, the template is used.
    DocumentExtras noKeywordPage;
    noKeywordPage.keywordLink.enabled = "no";
    EXPECT_EQ(ReadDocumentChoices(noKeywordPage, sort, places).keywordRoute, KeywordRoute::None);
}

// Only a GatewayError is translated: codes 7 and 8 and the remote-service timeout read as busy,
// and the two permission sub codes read as a refused method. Any other caller sub code falls back
// to the text that a transport failure or a missing check element gives, whatever code those
// carry.
TEST(SearchFailureTest, TheGatewaysReasonInTheShoppersWords)
{
    struct Case
    {
        const char *name;
        CallStatus status;
        const char *code;
        const char *subCode;
        const char *text;
    };

    const Case cases[] = {
            {"call limit 7",
             CallStatus::GatewayError,
             "7",
             "",
             "the marketplace is busy, try again in a moment"},
            {"call limit 8",
             CallStatus::GatewayError,
             "8",
             "",
             "the marketplace is busy, try again in a moment"},
            {"the platform's trouble",
             CallStatus::GatewayError,
             "15",
             "isp.remote-service-timeout",
             "the marketplace is busy, try again in a moment"},
            {"a method outside the package",
             CallStatus::GatewayError,
             "11",
             "isv.permission-api-package-limit",
             "the publisher's application may not use that method"},
            {"another permission",
             CallStatus::GatewayError,
             "27",
             "isv.permission-denied",
             "the publisher's application may not use that method"},
            {"the caller's other fault",
             CallStatus::GatewayError,
             "15",
             "isv.invalid-parameter",
             "没有找到相关商品"},
            {"not an answer", CallStatus::Transport, "7", "", "没有找到相关商品"},
            {"nothing found", CallStatus::CheckElementMissing, "", "", "没有找到相关商品"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallOutcome outcome;
        outcome.status = c.status;
        outcome.code = c.code;
        outcome.sub_code = c.subCode;
        EXPECT_EQ(SearchFailureText(outcome), c.text);
    }
}

} // namespace
} // namespace velmora
