// The check against every fault the sandbox can make of a service method's answers: each is
// reported on the step that sends the method, with the advice for that fault, and the steps that
// need it are skipped; every other step passes.

#include "sandbox/GatewayError.h"
#include "tests/checker/CheckerTestSupport.h"
#include "tests/support/CaseNames.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;
using namespace std::chrono_literals;

// What the failing step must say: its outcome and one of its advice lines hold these texts.
// "%s" in the advice stands for the method's document section.
struct Expected
{
    std::string outcome;
    std::string advice;
};

// One parameter of FaultReportTest: a named fault together with what each method's step must
// report under it.
struct FaultCase
{
    std::string name;
    // Writes the fault into a fresh SandboxFaults for the one method given, so that only that
    // method's answers are spoiled.
    std::function<void(SandboxFaults &, const std::string &method)> apply;
    // For a method: what its step must say, or nothing when the fault leaves its answer usable.
    std::function<std::optional<Expected>(const MethodStep &)> expected;
};

// Wraps one expectation that holds for every method. The lambda keeps its own copy of expected.
std::function<std::optional<Expected>(const MethodStep &)> Always(Expected expected)
{
    return [expected](const MethodStep &) {
        return expected;
    };
}

// Replaces only the first "%s". For example, "%s/name/http" with section "S" gives "S/name/http".
// Text without "%s" comes back unchanged.
std::string ForSection(std::string text, const std::string &section)
{
    if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, section);
    }
    return text;
}

// The overflow fault makes more rows than a list method's table holds; the shop lookup and the
// keyword link answer one record, which it leaves alone.
std::optional<Expected> OverflowFor(const MethodStep &method)
{
    // Each list method has its own limit and advice. For this search the outcome names 40 items.
    if (method.method == "taobao.taobaoke.items.get") {
        return Expected{"more than 40 items", "more items than a page shows"};
    }
    if (method.method == "taobao.users.get") {
        return Expected{"more members than asked for", "asked for one seller"};
    }
    if (method.method == "taobao.itemcats.get") {
        return Expected{"more than 64 categories", "the tree shows the first 64"};
    }
    if (method.method == "taobao.taobaoke.shops.convert") {
        return Expected{"more shops than asked for", "asked for one shop"};
    }
    // Any other method answers a single record, so overflowing rows leave its answer usable, and
    // the test then expects every step to pass.
    return std::nullopt;
}

const std::vector<FaultCase> &FaultCases()
{
    using F = SandboxFaults &;
    using M = const std::string &;
    // The vector is built once and kept static, so ValuesIn reads from a vector that outlives the
    // call. The three answerSize cases differ only in size: 50'000'000 bytes is too large, 10
    // bytes is not well-formed, and 200'000 bytes must still be read.
    static const std::vector<FaultCase> cases{
            {"Http500",
             [](F f, M m) { f.http500 = {m}; },
             Always({"HTTP 500", "the gateway answered HTTP 500"})},
            {"Truncated",
             [](F f, M m) { f.truncatedBody = {m}; },
             Always({"transfer failed", "broke off before the whole answer came"})},
            {"NotXml", [](F f, M m) { f.notXml = {m}; }, Always({"not XML", "%s/name/http"})},
            {"MalformedUtf8",
             [](F f, M m) { f.malformedUtf8 = {m}; },
             Always({"not XML", "not valid UTF-8"})},
            {"ChildInField",
             [](F f, M m) { f.childInField = {m}; },
             Always({"unreadable answer", "the element is the one %s/back/"})},
            {"Of50MB",
             [](F f, M m) { f.answerSize[m] = 50'000'000; },
             Always({"answer too large", "more than the program takes"})},
            {"CutToTenBytes",
             [](F f, M m) { f.answerSize[m] = 10; },
             Always({"not XML", "not well-formed XML"})},
            {"RemoteServiceError",
             [](F f, M m) { f.errorAnswer[m] = GatewayCode::kRemoteServiceError; },
             Always({"error 560 Remote service error", "could not serve the request"})},
            {"DelayedPastTheTimeOut",
             [](F f, M m) { f.delayBeforeAnswer[m] = 10min; },
             Always({"timed out", "within 0.3 s"})},
            {"Overflowing", [](F f, M m) { f.overflowRows = {m}; }, OverflowFor},
            {"InGbk",
             [](F f, M m) { f.gbkAnswer = {m}; },
             [](const MethodStep &) {
                 // An answer in GBK must still be read as usual, so no step may fail.
                 return std::nullopt;
             }},
            {"PaddedWithBlanks",
             [](F f, M m) { f.answerSize[m] = 200'000; },
             [](const MethodStep &) {
                 // An answer padded to 200'000 bytes stays under the size limit. Its step's
                 // outcome must match the clean run.
                 return std::nullopt;
             }},
    };
    return cases;
}

// The steps that cannot run when this one fails.
std::set<std::string> StepsNeeding(const std::string &step)
{
    // When the item search fails, the three steps that depend on it are skipped. A failed shop
    // lookup skips only the shop link. Every other step skips nothing.
    if (step == StepName::kItemSearch) {
        return {std::string(StepName::kSellerLookup),
                std::string(StepName::kShopLookup),
                std::string(StepName::kShopLink)};
    }
    if (step == StepName::kShopLookup) {
        return {std::string(StepName::kShopLink)};
    }
    return {};
}

class FaultReportTest : public SandboxCheckTest, public testing::WithParamInterface<FaultCase>
{
protected:
    // The sandbox is first checked without faults. The ASSERT stops the test if that run already
    // fails, so a fault is never blamed for it, and the clean reports are kept so outcomes can be
    // compared.
    void SetUp() override
    {
        StartSandbox();
        clean = RunCheck();
        ASSERT_TRUE(EveryStepPassed(clean));
    }

    std::vector<StepReport> clean;
};

TEST_P(FaultReportTest, IsReportedOnTheStepOfTheMethodWithItsAdvice)
{
    const FaultCase &fault = GetParam();
    CheckSettings settings = Settings();
    // The read timeout is cut to 300 ms, so the case that delays answers by 10 minutes fails
    // quickly. The "within 0.3 s" advice comes from this value.
    settings.deployment.readTimeout = 300ms;
    for (const MethodStep &method : MethodSteps()) {
        SCOPED_TRACE(method.method);
        // Faults are built fresh for each method and replace the sandbox's previous set, so
        // exactly one method is faulted per run.
        SandboxFaults faults;
        fault.apply(faults, method.method);
        sandbox->SetFaults(faults);
        const std::vector<StepReport> steps = RunCheck(settings);
        const std::optional<Expected> expected = fault.expected(method);
        if (!expected) {
            EXPECT_TRUE(EveryStepPassed(steps));
            // The same rows as without the fault.
            EXPECT_EQ(StepNamed(steps, method.step).outcome, StepNamed(clean, method.step).outcome);
            continue;
        }
        const std::set<std::string> skipped = StepsNeeding(method.step);
        // Each step falls into exactly one group: the faulted method's step must fail, the steps
        // that need it must be skipped, and all the rest must pass.
        for (const StepReport &step : steps) {
            if (step.step == method.step) {
                EXPECT_EQ(step.result, StepResult::Failed) << Described(step);
                EXPECT_NE(step.outcome.find(expected->outcome), std::string::npos)
                        << Described(step);
                EXPECT_TRUE(AdviceHolds(step, ForSection(expected->advice, method.section)))
                        << Described(step);
            } else if (skipped.contains(step.step)) {
                EXPECT_EQ(step.result, StepResult::Skipped) << Described(step);
            } else {
                EXPECT_EQ(step.result, StepResult::Passed) << Described(step);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFault,
                         FaultReportTest,
                         testing::ValuesIn(FaultCases()),
                         CaseNames::ByName{});

// One gateway error code with the outcome and advice its step must show.
struct ErrorCase
{
    std::string name;
    int code;
    Expected expected; // "%s" in the advice: the method's section
};

class GatewayErrorTest : public SandboxCheckTest, public testing::WithParamInterface<ErrorCase>
{};

// Every code the gateway answers, injected for each method in turn while the request itself is
// sound: the advice says what that code means for a publisher.
TEST_P(GatewayErrorTest, IsTranslatedIntoWhatToChange)
{
    const ErrorCase &error = GetParam();
    StartSandbox();
    for (const MethodStep &method : MethodSteps()) {
        SCOPED_TRACE(method.method);
        SandboxFaults faults;
        // errorAnswer is keyed by method name, so only this method's answers carry the code.
        faults.errorAnswer[method.method] = error.code;
        sandbox->SetFaults(faults);
        const std::vector<StepReport> steps = RunCheck();
        const StepReport &step = StepNamed(steps, method.step);
        EXPECT_EQ(step.result, StepResult::Failed) << Described(step);
        // Unlike FaultReportTest, the outcome here must match the whole text, not merely contain
        // it.
        EXPECT_EQ(step.outcome, error.expected.outcome) << Described(step);
        EXPECT_TRUE(AdviceHolds(step, ForSection(error.expected.advice, method.section)))
                << Described(step);
    }
}

// Each named GatewayCode has its own wording. Code 7, which is none of them, falls back to the
// generic "Service Error" text, shown in both the outcome and the advice.
INSTANTIATE_TEST_SUITE_P(
        EveryCode,
        GatewayErrorTest,
        testing::Values(
                ErrorCase{"MissingMethod",
                          GatewayCode::kMissingMethod,
                          {"error 21 Missing Method", "although %s/name/method sends it"}},
                ErrorCase{"InvalidMethod",
                          GatewayCode::kInvalidMethod,
                          {"error 22 Invalid Method", "correct %s/cond/method"}},
                ErrorCase{"InvalidSignature",
                          GatewayCode::kInvalidSignature,
                          {"error 25 Invalid Signature",
                           "the key and the secret do not belong together"}},
                ErrorCase{"MissingAppKey",
                          GatewayCode::kMissingAppKey,
                          {"error 28 Missing App Key", "although %s/name/app_key sends it"}},
                ErrorCase{"InvalidAppKey",
                          GatewayCode::kInvalidAppKey,
                          {"error 29 Invalid App Key",
                           "does not know the application key \"12009127\""}},
                ErrorCase{"InvalidTimestamp",
                          GatewayCode::kInvalidTimestamp,
                          {"error 31 Invalid Timestamp", "%s/name/time names that parameter"}},
                ErrorCase{"MissingArguments",
                          GatewayCode::kMissingArguments,
                          {"error 40 Missing Required Arguments",
                           "without naming it: compare %s/name"}},
                ErrorCase{"InvalidArguments",
                          GatewayCode::kInvalidArguments,
                          {"error 41 Invalid Arguments", "without naming it: compare %s/cond"}},
                ErrorCase{"RemoteServiceError",
                          GatewayCode::kRemoteServiceError,
                          {"error 560 Remote service error", "could not serve the request"}},
                ErrorCase{
                        "AnyOtherCode",
                        7,
                        {"error 7 Service Error", "could not serve the request (Service Error)"}}),
        CaseNames::ByName{});

} // namespace

} // namespace velmora
