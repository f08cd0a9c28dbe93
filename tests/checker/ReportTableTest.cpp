// The report as a terminal shows it: texts from servers made safe, the table's rows and advice,
// and what --quiet leaves out.

#include "checker/ReportTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmora {

namespace {

struct TextCase
{
    const char *name;
    std::string text;
    std::size_t maxCharacters;
    std::string expected;
};

TEST(TerminalTextTest, KeepsPrintableTextAndDefusesEverythingElse)
{
    const TextCase cases[] = {
            {"plain and CJK kept", "开心杂货4963 <b>&amp;", 300, "开心杂货4963 <b>&amp;"},
            {"escape sequence", "a\x1b[2Jb\x1b]0;title\x07", 300, "a?[2Jb?]0;title?"},
            {"line breaks and tabs", "one\r\ntwo\tthree", 300, "one??two?three"},
            {"delete and C1 controls", "x\x7Fy\xC2\x9Bz\xC2\xA0", 300, "x?y?z\xC2\xA0"},
            {"invalid UTF-8", "a\xC3\x28\xFF\xFE\xE4\xBD", 300, "a?(????"},
            {"overlong forms and surrogates", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80", 300, "????????"},
            {"cut after the limit", "abcdef", 4, "abcd..."},
            {"cut counts characters, not bytes", "开心杂货铺", 2, "开心..."},
            {"exactly the limit", "abcd", 4, "abcd"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(TerminalText(c.text, c.maxCharacters), c.expected) << c.name;
    }
}

// Three rows cover passed, failed and skipped. The escape bytes in an outcome and in a warning
// check that the report cleans every server text.
std::vector<StepReport> Steps()
{
    using std::chrono::milliseconds;
    return {
            {"configuration document",
             "",
             StepResult::Passed,
             "fetched",
             milliseconds(5),
             {},
             {"document in clear"}},
            {"item search",
             "taobao.taobaoke.items.get",
             StepResult::Failed,
             "error 25 Invalid\x1b[31m Signature",
             milliseconds(12),
             {"first advice", "second advice"},
             {"request\x1b[2J in clear"}},
            {"seller lookup",
             "taobao.users.get",
             StepResult::Skipped,
             "needs a seller from the item search",
             milliseconds(0),
             {}},
    };
}

std::string Written(const std::vector<StepReport> &steps, bool quiet)
{
    std::ostringstream out;
    WriteReport(out, steps, quiet);
    return out.str();
}

TEST(WriteReportTest, ARowPerStepWithTheAdviceOfAFailureAndTheWarningsBelowIt)
{
    // An empty method and the skipped row's time both print "-". Advice comes before warnings
    // under the failed row. The closing line counts steps by result, and "2 with a warning" counts
    // steps, not warnings.
    const std::string expected =
            "STEP                    METHOD                     MS      RESULT\n"
            "configuration document  -                          5       ok: fetched\n"
            "    warning: document in clear\n"
            "item search             taobao.taobaoke.items.get  12      FAILED: error 25 "
            "Invalid?[31m Signature\n"
            "    first advice\n"
            "    second advice\n"
            "    warning: request?[2J in clear\n"
            "seller lookup           taobao.users.get           -       skipped: needs a seller "
            "from the item search\n"
            "\n"
            "1 of 3 steps passed, 1 failed, 1 skipped, 2 with a warning.\n";
    EXPECT_EQ(Written(Steps(), false), expected);
    EXPECT_FALSE(AllPassed(Steps()));
}

TEST(WriteReportTest, QuietShowsTheFailedStepsOnly)
{
    // --quiet keeps only the failed row with its advice and warnings. It drops the passing and
    // skipped rows and the closing count line.
    const std::string written = Written(Steps(), true);
    EXPECT_NE(written.find("item search"), std::string::npos) << written;
    EXPECT_NE(written.find("    second advice\n"), std::string::npos) << written;
    EXPECT_NE(written.find("    warning: request?[2J in clear\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("document in clear"), std::string::npos) << written;
    EXPECT_EQ(written.find("configuration document"), std::string::npos) << written;
    EXPECT_EQ(written.find("seller lookup"), std::string::npos) << written;
    EXPECT_EQ(written.find("steps passed"), std::string::npos) << written;
}

TEST(WriteReportTest, ACleanPassClosesWithOneLineAndIsSilentWhenQuiet)
{
    std::vector<StepReport> steps = Steps();
    steps.resize(1);
    steps[0].warnings.clear();
    EXPECT_TRUE(AllPassed(steps));
    // With no failure and no warning, the closing line has no counts after "passed". --quiet
    // prints nothing at all.
    EXPECT_NE(Written(steps, false).find("\nAll 1 steps passed.\n"), std::string::npos);
    EXPECT_EQ(Written(steps, true), "");
    // A warning fails nothing.
    steps[0].warnings = {"document in clear"};
    // A warning leaves AllPassed true. The closing line only adds its count, and --quiet still
    // prints nothing.
    EXPECT_TRUE(AllPassed(steps));
    EXPECT_NE(Written(steps, false).find("\nAll 1 steps passed, 1 with a warning.\n"),
              std::string::npos);
    EXPECT_EQ(Written(steps, true), "");
}

} // namespace

} // namespace velmora
