// The check against today's gateway: today's template passes every step it does not switch off,
// and a document of 2010 learns which methods are retired and what to change.

#include "harness/TemporaryFile.h"
#include "sandbox/ConfigDocument.h"
#include "tests/checker/CheckerTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace velmora {

namespace {

// What the steps come to on a gateway: every step not named here passes.
struct DialectCase
{
    const char *name;
    Dialect dialect;
    // Maps a step's name to the result expected for it; an empty map, as in the Of2010 case,
    // expects every step to pass.
    std::map<std::string, StepResult> notPassing;
};

// Adds the dialect parameter to the sandbox fixture, so each dialect runs the same check once.
class DialectCheckTest : public SandboxCheckTest, public testing::WithParamInterface<DialectCase>
{};

TEST_P(DialectCheckTest, ItsOwnTemplatePassesEveryStepItDoesNotSwitchOff)
{
    SandboxOptions options;
    // Set before StartSandbox so that the sandbox answers in this dialect from its first request.
    options.dialect = GetParam().dialect;
    StartSandbox(options);
    const std::vector<StepReport> steps = RunCheck();
    // The loop below only looks at steps that are present, so without this count a step dropped
    // from the report would pass unnoticed.
    ASSERT_EQ(steps.size(), 14u);
    for (const StepReport &step : steps) {
        const auto named = GetParam().notPassing.find(step.step);
        // A step not named in the case must pass; for Today, "seller lookup" expects Off while
        // "item search" expects Passed.
        const StepResult expected =
                named == GetParam().notPassing.end() ? StepResult::Passed : named->second;
        EXPECT_EQ(step.result, expected) << step.step << ": " << step.outcome;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         DialectCheckTest,
                         testing::Values(DialectCase{"Of2010", Dialect::Of2010, {}},
                                         DialectCase{"Today",
                                                     Dialect::Today,
                                                     {{"section TaobaoUsers", StepResult::Off},
                                                      {"section TaobaoShop", StepResult::Off},
                                                      {"section TaobaokeListurl", StepResult::Off},
                                                      {"seller lookup", StepResult::Off},
                                                      {"shop lookup", StepResult::Off}}}),
                         [](const testing::TestParamInfo<DialectCase> &param) {
                             // The case's name becomes the test's suffix, as in
                             // Dialects/DialectCheckTest.ItsOwnTemplatePassesEveryStepItDoesNotSwitchOff/Today.
                             return std::string(param.param.name);
                         });

TEST_F(SandboxCheckTest, TodaysKeywordLinkIsItsAddressWithoutARequest)
{
    SandboxOptions options;
    options.dialect = Dialect::Today;
    StartSandbox(options);
    const std::vector<StepReport> steps = RunCheck();
    const StepReport &keyword = StepNamed(steps, "keyword link");
    EXPECT_EQ(keyword.result, StepResult::Passed);
    // An empty method means the step sent no request to the gateway.
    EXPECT_EQ(keyword.method, "");
    // The outcome must hold the built address followed by the configuration path it was taken
    // from.
    EXPECT_NE(keyword.outcome.find("/search?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&pid=mm_10011550_40282_"
                                   "81426935 (no request: TaobaokeListurl/extra/address)"),
              std::string::npos)
            << keyword.outcome;
}

// The template of 2010 on today's gateway: the item search's fixed time is refused before its
// method, and each method of 2010 is named as retired with what replaces it.
TEST_F(SandboxCheckTest, ADocumentOf2010OnTodaysGatewayLearnsWhatToChange)
{
    // Holds the template as a file for as long as the test runs, so the path handed to the sandbox
    // stays readable.
    const TemporaryFile document{std::string(ConfigTemplate())};
    SandboxOptions options;
    options.dialect = Dialect::Today;
    options.configDocumentFile = document.Path();
    StartSandbox(options);
    const std::vector<StepReport> steps = RunCheck();

    // Returns an assertion result rather than a bool, so a failure names the step and the text;
    // any advice line that contains the text as a substring counts.
    const auto adviceHolds = [&steps](const std::string &step, const std::string &text) {
        const StepReport &report = StepNamed(steps, step);
        for (const std::string &advice : report.advice) {
            if (advice.find(text) != std::string::npos) {
                return testing::AssertionSuccess();
            }
        }
        return testing::AssertionFailure() << step << " has no advice holding " << text;
    };
    const StepReport &items = StepNamed(steps, "item search");
    EXPECT_EQ(items.result, StepResult::Failed);
    EXPECT_EQ(items.outcome, "error 31 Invalid Timestamp");
    EXPECT_TRUE(adviceHolds("item search", "set TaobaokeItem/extra/timestamp to \"now\""));
    // The refused time comes from the document's fixed value, so advice to set the clock right
    // would point the reader the wrong way.
    EXPECT_FALSE(adviceHolds("item search", "clock right"));
    EXPECT_TRUE(adviceHolds("item search",
                            "\"taobao.taobaoke.items.get\" is one of the methods the marketplace "
                            "has retired"));
    EXPECT_TRUE(adviceHolds("item search",
                            "name today's method \"taobao.tbk.dg.material.optional\" in "
                            "TaobaokeItem/cond/method"));

    const StepReport &keyword = StepNamed(steps, "keyword link");
    EXPECT_EQ(keyword.result, StepResult::Failed);
    // A retired method stays refused, so the advice is to switch the link off rather than to wait
    // or retry.
    EXPECT_TRUE(adviceHolds("keyword link", "no wait mends that"));
    EXPECT_TRUE(adviceHolds("keyword link", "set TaobaokeListurl/extra/enabled to \"no\""));
    EXPECT_FALSE(adviceHolds("keyword link", "try again later"));

    // The steps after the item search are skipped, their retired methods named all the same.
    EXPECT_TRUE(adviceHolds("seller lookup", "set TaobaoUsers/extra/enabled to \"no\""));
    EXPECT_TRUE(adviceHolds("shop lookup", "set TaobaoShop/extra/enabled to \"no\""));
    // The shop link step is told the method that replaces its retired one, and where in the
    // document to name it.
    EXPECT_TRUE(adviceHolds("shop link",
                            "name today's method \"taobao.tbk.dg.general.link.convert\" in "
                            "TaobaokeShop/cond/method"));
}

} // namespace

} // namespace velmora
