// The secret in the check's reports: every occurrence a gateway repeats is masked, whatever the
// secret looks like, and the masking ends.

#include "checker/DeploymentCheck.h"
#include "sandbox/ConfigDocument.h"
#include "tests/checker/CheckerTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;
using namespace std::chrono_literals;

constexpr const char *kMask = "(secret)";
// Only bounds a check that never ends; it measures nothing.
constexpr auto kGenerousLimit = 60s;

struct SecretCase
{
    const char *name;
    std::string secret;
    std::string echo;        // what the gateway repeats in its error message and sub-message
    std::string itemOutcome; // the item search's outcome as reported
};

std::string LongSecret()
{
    std::string secret;
    while (secret.size() < 4096) {
        secret += "0123456789abcdef";
    }
    return secret;
}

// The text with every mask cut out and a separator in its place, so that the text on either side
// of a mask cannot join into the secret.
std::string WithMasksCut(std::string text)
{
    const std::string mask = kMask;
    for (auto at = text.find(mask); at != std::string::npos; at = text.find(mask, at + 1)) {
        text.replace(at, mask.size(), "\n");
    }
    return text;
}

// Runs the check on a thread of its own. A check that does not end fails the test and ends the
// test program, since nothing can stop the thread it is stuck on.
std::vector<StepReport> RunBounded(const CheckSettings &settings)
{
    std::packaged_task<std::vector<StepReport>()> task(
            [settings] { return DeploymentCheck(settings).Run(); });
    std::future<std::vector<StepReport>> reports = task.get_future();
    std::thread(std::move(task)).detach();
    if (reports.wait_for(kGenerousLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the check did not end";
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    return reports.get();
}

class SecretMaskTest : public testing::TestWithParam<SecretCase>
{};

// A gateway that answers every request with an error repeating the echo.
TEST_P(SecretMaskTest, NoReportHoldsTheSecret)
{
    const SecretCase &c = GetParam();
    LoopbackServer server;
    server.Route("/api.php", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(FullConfigDocument({"12009127", c.secret, server.BaseUrl() + "/gw"}),
                             "text/xml");
    });
    server.Route("/gw", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content("<error_response><code>7</code><msg>bad " + c.echo + "</msg><sub_msg>"
                                     + c.echo + "</sub_msg></error_response>",
                             "text/xml");
    });
    CheckSettings settings;
    settings.deployment.siteRoot = server.BaseUrl() + "/";
    settings.deployment.configPath = "api.php";
    settings.deployment.affiliateNick = "mynick";

    const std::vector<StepReport> steps = RunBounded(settings);
    EXPECT_EQ(StepNamed(steps, std::string(StepName::kItemSearch)).outcome, c.itemOutcome);
    std::size_t advice = 0;
    for (const StepReport &step : steps) {
        if (step.result == StepResult::Skipped) {
            continue; // says only which step it needs, in the check's own words
        }
        EXPECT_EQ(WithMasksCut(step.outcome).find(c.secret), std::string::npos) << Described(step);
        for (const std::string &line : step.advice) {
            EXPECT_EQ(WithMasksCut(line).find(c.secret), std::string::npos) << Described(step);
            ++advice;
        }
    }
    EXPECT_GT(advice, 0u) << "the echo reaches the advice too";
}

INSTANTIATE_TEST_SUITE_P(
        Secrets,
        SecretMaskTest,
        testing::Values(SecretCase{"WordOfTheMask", "secret", "secret", "error 7 bad (secret)"},
                        SecretCase{"LetterOfTheMask", "e", "e", "(secret)rror 7 bad (secret)"},
                        SecretCase{"TheMaskItself", kMask, kMask, "error 7 bad (secret)"},
                        SecretCase{"EndOfTheMask", ")", "x)", "error 7 bad x(secret)"},
                        SecretCase{"Twice",
                                   "s3cr3t-of-the-publisher",
                                   "s3cr3t-of-the-publisher and s3cr3t-of-the-publisher",
                                   "error 7 bad (secret) and (secret)"},
                        SecretCase{"OverlappingInThree", "aa", "aaa", "error 7 bad (secret)a"},
                        SecretCase{
                                "OverlappingInFour", "aa", "aaaa", "error 7 bad (secret)(secret)"},
                        SecretCase{"BackToBack", "ab", "abab", "error 7 bad (secret)(secret)"},
                        SecretCase{"Long",
                                   LongSecret(),
                                   LongSecret() + " " + LongSecret(),
                                   "error 7 bad (secret) (secret)"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora
