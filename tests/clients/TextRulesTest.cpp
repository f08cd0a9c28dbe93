// The text rules of the request pipeline: percent-encoding, the digest, the timestamp form, the
// markup stripping of item titles and the reading of decimal numbers.

#include "clients/SignedRequest.h"
#include "clients/TaobaokeItem.h"
#include "common/DecimalText.h"
#include "common/Md5.h"
#include "common/PercentCoding.h"
#include "tests/support/ReferenceMd5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace velmora {

namespace {

// One case of a text rule: a label printed on failure, the input, and the exact output expected
// for it.
struct TextCase
{
    const char *label;
    std::string input;
    std::string expected;
};

// Numbers from answers and requests are read whole or not at all.
TEST(DecimalTextTest, ReadsAWholeDecimalTextOrNothing)
{
    // Both readers are checked on the same text. ParseDecimal accepts a leading minus and
    // WholeNumber does not, as the "-7" row shows (decimal -7, whole nothing).
    struct NumberCase
    {
        const char *text;
        std::optional<std::int64_t> decimal;
        std::optional<std::int64_t> whole;
    };

    // Each row pins a boundary. INT64_MAX is read, and one more overflows to nothing for both
    // readers. Blanks, a plus sign, a hex prefix, a fraction, trailing letters, a lone minus and
    // the empty text are all refused rather than partly read.
    const NumberCase cases[] = {
            {"0", 0, 0},
            {"50012164", 50012164, 50012164},
            {"-7", -7, std::nullopt},
            {"9223372036854775807", INT64_MAX, INT64_MAX},
            {"9223372036854775808", std::nullopt, std::nullopt},
            {"", std::nullopt, std::nullopt},
            {" 1", std::nullopt, std::nullopt},
            {"1 ", std::nullopt, std::nullopt},
            {"+1", std::nullopt, std::nullopt},
            {"0x1", std::nullopt, std::nullopt},
            {"12a", std::nullopt, std::nullopt},
            {"1.5", std::nullopt, std::nullopt},
            {"-", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // The text is printed in quotes so the rows padded with blanks can be told apart in a
        // failure message.
        EXPECT_EQ(ParseDecimal(c.text), c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(WholeNumber(c.text), c.whole) << '"' << c.text << '"';
    }
}

TEST(UrlEncodeTest, WritesEveryByteAsUpperCaseHex)
{
    // Every byte is escaped, letters included, so "abc" becomes three %XX triples. A multi-byte
    // character gives one triple per byte, and the empty text stays empty.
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
    // Letters, digits, "-", ".", "_", "~" and the comma pass unchanged, so a field list stays
    // readable. Anything else, blanks, "%" and "+" included, becomes %XX with upper-case hex: "a
    // b%" gives "a%20b%25".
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
    // The inputs cover the empty text, short texts, a signing-like text with non-ASCII bytes, and
    // 1000 bytes, which span several 64-byte MD5 blocks.
    const std::string inputs[] = {
            "",
            "abc",
            "The quick brown fox jumps over the lazy dog",
            "sandbox-secretapp_key12009127nicks张三,sandbox-secret",
            std::string(1000, 'x'),
    };
    // The empty text's digest is pinned to its well-known value, so the test does not rest only on
    // agreement with the reference implementation.
    EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    for (const auto &input : inputs) {
        EXPECT_EQ(Md5Hex(input), ReferenceMd5Hex(input)) << input.size() << " bytes";
        // The output is always exactly 32 hex digits in upper case.
        EXPECT_TRUE(std::regex_match(Md5Hex(input), std::regex("[0-9A-F]{32}")));
    }
}

// Sets the time zone for one scope and puts the old one back.
class TimeZone
{
public:
    // The old TZ is copied before setenv, because the pointer getenv returned may not stay valid
    // once the variable changes. tzset makes the C library reread TZ so local time follows the new
    // zone.
    explicit TimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

    // Puts back the saved value, or removes TZ if it was unset, then calls tzset again so later
    // tests see the original zone.
    ~TimeZone()
    {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    // Copying is deleted so only one object restores the zone; a copy would restore it a second
    // time.
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    // Empty when TZ was unset at construction, which tells the destructor to unset it rather than
    // set it.
    std::optional<std::string> m_old;
};

TEST(LocalTimestampTest, WritesTheLocalTimeOfAnInstant)
{
    // In POSIX notation "CST-8" is eight hours ahead of UTC, so 12:29:01 in UTC0 reads 20:29:01.
    // The next two rows straddle local midnight by one second. The EST5EDT rows check standard
    // time in early March (07:00 UTC gives 02:00) and daylight time in July (09:46:40 UTC gives
    // 05:46:40). The last row is a leap day.
    struct Case
    {
        const char *zone;
        std::time_t instant;
        const char *expected;
    };

    // POSIX zone rules, so that no time zone database is needed.
    const Case cases[] = {
            {"UTC0", 1264508941, "2010-01-26 12:29:01"},
            {"CST-8", 1264508941, "2010-01-26 20:29:01"},
            {"CST-8", 1264521599, "2010-01-26 23:59:59"},
            {"CST-8", 1264521600, "2010-01-27 00:00:00"},
            {"EST5EDT,M3.2.0,M11.1.0", 1709362800, "2024-03-02 02:00:00"},
            {"EST5EDT,M3.2.0,M11.1.0", 1720000000, "2024-07-03 05:46:40"},
            {"UTC0", 1709164800, "2024-02-29 00:00:00"},
    };
    for (const Case &c : cases) {
        // The zone is set inside the loop, so each case gets its own zone and the previous one is
        // restored when the iteration ends.
        const TimeZone zone(c.zone);
        EXPECT_EQ(LocalTimestampAt(c.instant), c.expected) << c.zone << " " << c.instant;
    }
}

TEST(LocalTimestampTest, TheClockIsReadInLocalTime)
{
    const TimeZone zone("CST-8");
    // The clock can tick while the timestamp is formatted, so a match with the reading just before
    // or just after the call is accepted.
    const std::time_t before = std::time(nullptr);
    const std::string now = LocalTimestamp();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(now == LocalTimestampAt(before) || now == LocalTimestampAt(after)) << now;
}

TEST(StripTagsTest, RemovesPairedBracketsAndEndsOnStrayOnes)
{
    // Each "<" that has a ">" after it is removed together with everything up to that ">". A ">"
    // with no "<" before it stays. A "<" with no ">" after it stays with the rest of the text, so
    // "x<y>z<" gives "xz<".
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

} // namespace velmora
