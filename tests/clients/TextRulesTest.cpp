// The text rules of the request pipeline: percent-encoding, the digest, the timestamp form and
// the markup stripping of item titles.

#include "clients/Md5.h"
#include "clients/SignedRequest.h"
#include "clients/TaobaokeItem.h"
#include "tests/support/ReferenceMd5.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

struct TextCase
{
    const char *label;
    std::string input;
    std::string expected;
};

TEST(UrlEncodeTest, WritesEveryByteAsUpperCaseHex)
{
    const TextCase cases[] = {
            {"letters too", "abc", "%61%62%63"},
            {"line feed", "\n", "%0A"},
            {"high byte", "\xE6", "%E6"},
            {"empty", "", ""},
            {"chinese", "张", "%E5%BC%A0"},
            {"url syntax", "a&b=c", "%61%26%62%3D%63"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UrlEncode(c.input), c.expected) << c.label;
    }
}

TEST(EncodeUnsafeBytesTest, KeepsOnlyUnreservedCharactersAndCommas)
{
    const TextCase cases[] = {
            {"fields list", "iid,title,nick", "iid,title,nick"},
            {"version and method",
             "taobao.taobaoke.items.get-2.0_~",
             "taobao.taobaoke.items.get-2.0_~"},
            {"parameter syntax", "1&sign=X#y?z", "1%26sign%3DX%23y%3Fz"},
            {"blank and percent", "a b%", "a%20b%25"},
            {"plus", "1+1", "1%2B1"},
            {"non-ascii", "\xE5\xBC\xA0", "%E5%BC%A0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeUnsafeBytes(c.input), c.expected) << c.label;
    }
}

TEST(Md5HexTest, AgreesWithTheReferenceDigest)
{
    const std::string inputs[] = {
            "",
            "abc",
            "The quick brown fox jumps over the lazy dog",
            "sandbox-secretapp_key12009127nicks张三,sandbox-secret",
            std::string(1000, 'x'),
    };
    EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    for (const auto &input : inputs) {
        EXPECT_EQ(Md5Hex(input), ReferenceMd5Hex(input)) << input.size() << " bytes";
        EXPECT_TRUE(std::regex_match(Md5Hex(input), std::regex("[0-9A-F]{32}")));
    }
}

TEST(LocalTimestampTest, HasTheFormOfTheService)
{
    EXPECT_TRUE(std::regex_match(LocalTimestamp(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} [0-2]\d:[0-5]\d:[0-6]\d)")));
}

TEST(StripTagsTest, RemovesPairedBracketsAndEndsOnStrayOnes)
{
    const TextCase cases[] = {
            {"markup", "a<b>c</b>d", "acd"},
            {"highlighted title", "<span class=H>red</span> dress", "red dress"},
            {"no markup", "plain", "plain"},
            {"empty", "", ""},
            {"open without close", "a<b", "a<b"},
            {"close before open", "a>b<c", "a>b<c"},
            {"stray close then pair", "a>b<c>d", "a>bd"},
            {"nested opens", "<a<b>c", "c"},
            {"only brackets", "<>", ""},
            {"trailing open", "x<y>z<", "xz<"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StripTags(c.input), c.expected) << c.label;
    }
}

} // namespace
