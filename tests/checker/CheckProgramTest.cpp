// velmora-check as a publisher runs it: its command line, its exit status, its output, and the
// secret, which no output holds.

#include "checker/CheckCommandLine.h"
#include "checker/CheckProgram.h"
#include "sandbox/ConfigDocument.h"
#include "tests/checker/CheckerTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// The values a build bakes in; every case starts from these, so an option's effect shows as the
// only difference from them.
CheckSettings BuiltWith()
{
    CheckSettings settings;
    settings.deployment.siteRoot = "http://publisher.example/";
    settings.deployment.configPath = "taoke/a/b/api.php";
    settings.deployment.affiliateNick = "mynick";
    return settings;
}

struct ArgumentsCase
{
    const char *name;
    std::vector<std::string> args;
    // Edits a copy of the build's settings into what parsing should give, so each case states only
    // the fields its options change.
    std::function<void(CheckCommandLine &)> expected; // applied to the build's settings
};

TEST(CheckCommandLineTest, OptionsOverrideTheBuildsValues)
{
    const ArgumentsCase cases[] = {
            {"none",
             {},
             [](CheckCommandLine &) {
             }},
            {"site root and path",
             {"--site-root", "https://other.example/shop/", "--config-path=x/api.php"},
             [](CheckCommandLine &c) {
                 c.settings.deployment.siteRoot = "https://other.example/shop/";
                 c.settings.deployment.configPath = "x/api.php";
             }},
            {"keyword, time-out and quiet",
             {"--keyword=手机", "--timeout", "2.5", "--quiet"},
             [](CheckCommandLine &c) {
                 c.settings.keyword = "手机";
                 // --timeout is read as decimal seconds, so "2.5" becomes 2500 ms.
                 c.settings.deployment.readTimeout = 2500ms;
                 c.quiet = true;
             }},
            {"help",
             {"--help"},
             [](CheckCommandLine &c) {
                 c.help = true;
             }},
    };
    for (const ArgumentsCase &c : cases) {
        // Both sides start from BuiltWith(), so any field no option touches must come back with
        // the build's value; the affiliate nick has no option and stays "mynick".
        CheckCommandLine expected{BuiltWith()};
        c.expected(expected);
        const CheckCommandLine read = ParseCheckCommandLine(c.args, BuiltWith());
        const Deployment &got = read.settings.deployment;
        EXPECT_EQ(got.siteRoot, expected.settings.deployment.siteRoot) << c.name;
        EXPECT_EQ(got.configPath, expected.settings.deployment.configPath) << c.name;
        EXPECT_EQ(got.affiliateNick, "mynick") << c.name;
        EXPECT_EQ(got.readTimeout, expected.settings.deployment.readTimeout) << c.name;
        EXPECT_EQ(read.settings.keyword, expected.settings.keyword) << c.name;
        EXPECT_EQ(read.quiet, expected.quiet) << c.name;
        EXPECT_EQ(read.help, expected.help) << c.name;
    }
}

TEST(CheckCommandLineTest, ABadArgumentIsNamedAndTheStatusIsTwo)
{
    const std::vector<std::vector<std::string>> cases{
            {"--no-such-option"},
            {"--site-root"},
            {"--site-root", "ftp://publisher.example/"},
            {"--site-root", "http://publisher.example"},
            {"--site-root", "http:/publisher.example/"},
            {"--site-root", "http:///publisher.example/"},
            {"--site-root", "publisher.example/"},
            {"--site-root", " http://publisher.example/"},
            {"--config-path", "/taoke/api.php"},
            {"--keyword="},
            {"--timeout", "0"},
            {"--timeout", "-3"},
            {"--timeout", "fast"},
            {"--timeout", "601"},
            {"--quiet=yes"},
    };
    for (const std::vector<std::string> &args : cases) {
        const std::string shown = args.back();
        EXPECT_THROW(ParseCheckCommandLine(args, BuiltWith()), std::invalid_argument) << shown;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCheckProgram(args, BuiltWith(), out, err), kBadCommandLine) << shown;
        EXPECT_EQ(out.str(), "") << shown;
        // The option is looked for in the error text without any "=value" part: for "--keyword="
        // the search is for "--keyword". Standard output must stay empty when the command line is
        // bad.
        EXPECT_NE(err.str().find(args.front().substr(0, args.front().find('='))), std::string::npos)
                << err.str();
    }
}

TEST(CheckProgramTest, HelpNamesEveryOptionAndTheBuildsValues)
{
    std::ostringstream out;
    std::ostringstream err;
    // --help returns the passed status and prints to out, not err; the last text expects
    // VELMORA_CA_FILE to be unset where the test runs.
    EXPECT_EQ(RunCheckProgram({"--help"}, BuiltWith(), out, err), kCheckPassed);
    for (const char *text : {"--site-root URL",
                             "--config-path PATH",
                             "--keyword WORD",
                             "--timeout SECONDS",
                             "--quiet",
                             "http://publisher.example/",
                             "taoke/a/b/api.php",
                             "mynick",
                             "extra authorities      none (VELMORA_CA_FILE is not set)"}) {
        EXPECT_NE(out.str().find(text), std::string::npos) << text;
    }
}

class CheckProgramRunTest : public SandboxCheckTest
{
protected:
    // Appends the sandbox's site root and config path after the test's own options, so they
    // replace the build's publisher.example values. out is emptied first so each call's output
    // stands alone, and err must stay empty.
    int Run(std::vector<std::string> args)
    {
        out.str({});
        args.insert(args.end(),
                    {"--site-root", sandbox->SiteRoot(), "--config-path", sandbox->ConfigPath()});
        std::ostringstream err;
        const int status = RunCheckProgram(args, BuiltWith(), out, err);
        EXPECT_EQ(err.str(), "");
        return status;
    }

    std::ostringstream out;
};

TEST_F(CheckProgramRunTest, ExitsZeroOnlyWhenEveryStepPassed)
{
    StartSandbox();
    // With no faults, every one of the 14 steps passes and the status is kCheckPassed.
    EXPECT_EQ(Run({}), kCheckPassed);
    // Passed, though warned of the sandbox's plain http.
    EXPECT_NE(out.str().find("\nAll 14 steps passed, 8 with a warning.\n"), std::string::npos)
            << out.str();
    // The report gives the secret's length, never its text.
    EXPECT_NE(out.str().find("secret present, 32 characters"), std::string::npos);
    // --quiet prints nothing when every step passed.
    EXPECT_EQ(Run({"--quiet"}), kCheckPassed);
    EXPECT_EQ(out.str(), "");

    SandboxFaults faults;
    // One HTTP 500 on the categories method fails exactly that step: 13 of 14 pass and none is
    // skipped.
    faults.http500 = {"taobao.itemcats.get"};
    sandbox->SetFaults(faults);
    EXPECT_EQ(Run({}), kCheckFailed);
    EXPECT_NE(out.str().find("13 of 14 steps passed, 1 failed, 0 skipped, 8 with a warning."),
              std::string::npos)
            << out.str();
    // Quiet output still names the failed step and its outcome but leaves out passing steps such
    // as item search.
    EXPECT_EQ(Run({"--quiet"}), kCheckFailed);
    EXPECT_NE(out.str().find("top-level categories"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("FAILED: HTTP 500"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("item search"), std::string::npos) << out.str();
}

TEST_F(CheckProgramRunTest, NoOutputHoldsTheSecret)
{
    StartSandbox();
    const std::string &secret = sandbox->AppSecret();
    // Each error code gives the item search step a different gateway error to report, alongside a
    // categories answer that is not XML; in every round the output must not contain the secret.
    for (const int code : {25, 29, 40}) {
        SandboxFaults faults;
        faults.errorAnswer["taobao.taobaoke.items.get"] = code;
        faults.notXml = {"taobao.itemcats.get"};
        sandbox->SetFaults(faults);
        EXPECT_EQ(Run({}), kCheckFailed);
        EXPECT_EQ(out.str().find(secret), std::string::npos) << out.str();
    }
}

// A gateway that repeats the secret in its error message, its sub-message and a link.
TEST(CheckProgramSecretTest, ASecretAGatewayRepeatsIsMasked)
{
    const std::string secret = "s3cr3t-of-the-publisher";
    LoopbackServer server;
    // Serves a full configuration document that names this server's /gw as the gateway, so the
    // gateway echoes the very secret the document holds.
    server.Route("/api.php", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(FullConfigDocument({"12009127", secret, server.BaseUrl() + "/gw"}),
                             "text/xml");
    });
    // Error 7 repeats the secret in both msg and sub_msg.
    server.Route("/gw", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content("<error_response><code>7</code><msg>bad " + secret + "</msg><sub_msg>"
                                     + secret + "</sub_msg></error_response>",
                             "text/xml");
    });
    CheckSettings settings;
    settings.deployment.siteRoot = server.BaseUrl() + "/";
    settings.deployment.configPath = "api.php";
    settings.deployment.affiliateNick = "mynick";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCheckProgram({}, settings, out, err), kCheckFailed);
    EXPECT_EQ(out.str().find(secret), std::string::npos) << out.str();
    // The secret inside the message is shown as "(secret)", so "bad s3cr3t-of-the-publisher" reads
    // "bad (secret)", while the keys step still reports its 23 characters.
    EXPECT_NE(out.str().find("error 7 bad (secret)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("secret present, 23 characters"), std::string::npos) << out.str();
}

} // namespace

} // namespace velmora
