// The warning on steps that go over plain http: which steps carry it, and that it fails nothing.

#include "checker/CheckProgram.h"
#include "checker/ConfigVerdict.h"
#include "checker/PlainHttpWarning.h"
#include "harness/TemporaryFile.h"
#include "tests/checker/CheckerTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmora {

namespace {

TEST(PlainHttpWarningTest, GoesOnTheStepsThatRanOverPlainHttp)
{
    // The scheme is matched without regard to case, and it must be exactly "http". So "httpx" and
    // an empty URL are not plain http.
    EXPECT_TRUE(IsPlainHttp("HTTP://gw.example/router/rest"));
    EXPECT_FALSE(IsPlainHttp("https://gw.example/router/rest"));
    EXPECT_FALSE(IsPlainHttp("httpx://gw.example/"));
    EXPECT_FALSE(IsPlainHttp(""));

    std::vector<StepReport> steps{
            {"document", "", StepResult::Passed, "fetched", {}, {}},
            {"keys", "", StepResult::Passed, "present", {}, {}},
            {"search", "m", StepResult::Failed, "HTTP 500", {}, {"advice"}},
            {"lookup", "m", StepResult::Skipped, "needs a seller", {}, {}},
            {"link", "m", StepResult::Passed, "link", {}, {}},
    };
    // The map pairs step names with the URL each step sent to. "keys" has no URL, and "link" went
    // over https. "lookup" was skipped, so it gets no warning even though its URL is plain http.
    // The failed "search" step still gets one.
    WarnOfPlainHttp(steps,
                    {{"document", "http://127.0.0.1:1/api.php"},
                     {"search", "http://gw.example/router/rest"},
                     {"lookup", "http://gw.example/router/rest"},
                     {"link", "https://gw.example/router/rest"}});
    // Each warning names the URL and then the shared warning text. The expected lists line up with
    // steps by index.
    const std::vector<std::vector<std::string>> expected{
            {"http://127.0.0.1:1/api.php is plain http: " + std::string(kPlainHttpWarning)},
            {},
            {"http://gw.example/router/rest is plain http: " + std::string(kPlainHttpWarning)},
            {},
            {},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].warnings, expected[i]) << steps[i].step;
    }
}

// One transport set-up, with the exit status, the number of plain-http warnings, and a text the
// report must hold.
struct TransportCase
{
    const char *label;
    bool https;
    bool trustAuthority;
    int status;
    std::size_t warnings;
    const char *text; // what the output holds
};

// velmora-check against the sandbox over plain http, and over https with and without the
// authority of its certificate (VELMORA_CA_FILE).
TEST_F(SandboxCheckTest, WarnsOfPlainHttpOnEveryStepThatSendsItWithoutFailing)
{
    // Over plain http, 7 warnings name plain http, yet 8 steps carry a warning. The https rows
    // show that 1 step is warned even without plain http.
    const TransportCase cases[] = {
            {"plain http", false, false, kCheckPassed, 7, "All 14 steps passed, 8 with a warning."},
            {"https, authority trusted",
             true,
             true,
             kCheckPassed,
             0,
             "All 14 steps passed, 1 with a warning."},
            {"https, authority unknown",
             true,
             false,
             kCheckFailed,
             0,
             "FAILED: certificate not trusted"},
    };
    for (const TransportCase &c : cases) {
        const TemporaryFile caFile;
        SandboxOptions options;
        options.https = c.https;
        // A certificate authority file is written only for https. Plain http passes an empty path.
        options.caFile = c.https ? caFile.Path() : std::string();
        StartSandbox(options);
        CheckSettings settings = Settings();
        // Without the authority, deployment.caFile stays unset, so the https run must end in
        // "certificate not trusted".
        if (c.trustAuthority) {
            settings.deployment.caFile = caFile.Path();
        }
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCheckProgram({}, settings, out, err), c.status) << c.label << out.str();
        const std::string report = out.str();
        EXPECT_NE(report.find(c.text), std::string::npos) << c.label << report;

        std::size_t warnings = 0;
        // The search restarts one character past each match, so every occurrence is counted once.
        for (auto at = report.find(kPlainHttpWarning); at != std::string::npos;
             at = report.find(kPlainHttpWarning, at + 1)) {
            ++warnings;
        }
        // The sandbox serves its secret in the document, as every document without a relay does.
        if (c.status == kCheckPassed) {
            EXPECT_NE(report.find(kPublishedSecretWarning), std::string::npos) << c.label;
        }
        EXPECT_EQ(warnings, c.warnings) << c.label << report;
        if (c.warnings > 0) {
            // Both the document URL and the gateway URL must be named, indented under their step
            // rows.
            EXPECT_NE(report.find("    warning: " + sandbox->ConfigUrl() + " is plain http"),
                      std::string::npos)
                    << report;
            EXPECT_NE(report.find("    warning: " + sandbox->GatewayUrl() + " is plain http"),
                      std::string::npos)
                    << report;
        }
        if (c.https && !c.trustAuthority) {
            // The failure must point the publisher to VELMORA_CA_FILE as the way to trust the
            // authority.
            EXPECT_NE(report.find("VELMORA_CA_FILE"), std::string::npos) << report;
        }
    }
}

} // namespace

} // namespace velmora
