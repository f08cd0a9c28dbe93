// The check of a relay deployment: the program's steps through the publisher's relay, the keys
// step's word on who signs, and the refusal step, which a relay that signs anything fails.

#include "checker/ConfigVerdict.h"
#include "clients/HttpClient.h"
#include "clients/SignedRequest.h"
#include "relay/PublicDocument.h"
#include "relay/RelayServer.h"
#include "tests/checker/CheckerTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

// A stand-in for a relay that signs whatever it is sent, with the publisher's secret, and
// forwards it: the deployment the refusal step is there to catch. A fixture of these tests only.
class SignsAnythingRelay
{
public:
    // The relay serves a public document built from the private one, the sandbox's secret and the
    // relay's own URL, so the check's steps come back through this server.
    SignsAnythingRelay(const SandboxServer &sandbox, const std::string &privateDocument)
    {
        // The document is built once, at construction. The route serves it under the sandbox's
        // config path.
        m_server.Route("/" + sandbox.ConfigPath(),
                       [document = MakePublicDocument(
                                privateDocument, sandbox.AppSecret(), m_server.BaseUrl() + "/")](
                               const httplib::Request &, httplib::Response &response) {
                           response.set_content(document, "text/xml");
                       });
        m_server.Route(
                "/router/rest",
                [&sandbox](const httplib::Request &request, httplib::Response &response) {
                    std::vector<RequestParam> params;
                    // app_key is dropped from the incoming parameters because the frame adds the
                    // sandbox's key again. Every other parameter is signed and forwarded with no
                    // check against the document.
                    for (const auto &[name, value] : request.params) {
                        if (name != "app_key") {
                            params.push_back({name, value, ValueKind::Text});
                        }
                    }
                    const std::string gateway = sandbox.GatewayUrl();
                    const RequestFrame frame{
                            gateway, "sign", "app_key", sandbox.AppKey(), sandbox.AppSecret()};
                    HttpClient http;
                    try {
                        response.set_content(http.Get(SignRequest(frame, params).url), "text/xml");
                    } catch (const HttpError &error) {
                        // A failed forward becomes HTTP 502, with the error text as the body.
                        response.status = 502;
                        response.set_content(error.what(), "text/plain");
                    }
                });
    }

    std::string Url() const { return m_server.BaseUrl() + "/"; }

private:
    LoopbackServer m_server;
};

class RelayCheckTest : public SandboxCheckTest, public testing::WithParamInterface<Dialect>
{
protected:
    // Fetches the sandbox's own document, which is what RelayServer and SignsAnythingRelay take as
    // the private document.
    std::string PrivateDocument() const
    {
        HttpClient http;
        return http.Get(sandbox->ConfigUrl());
    }

    CheckSettings SettingsThrough(const std::string &relayUrl) const
    {
        CheckSettings settings = Settings();
        // Only the site root changes, so every request the check makes goes through the relay.
        settings.deployment.siteRoot = relayUrl;
        return settings;
    }
};

TEST_P(RelayCheckTest, EveryStepPassesThroughTheRelayWhichRefusesWhatTheDocumentDoesNotName)
{
    SandboxOptions options;
    options.dialect = GetParam();
    StartSandbox(options);
    RelaySettings relaySettings;
    // Port 0 has the relay take whatever port it gets, and relay.Url() reads it back.
    relaySettings.port = 0;
    relaySettings.rate = 0;
    relaySettings.accessLog = false;
    relaySettings.documentPath = sandbox->ConfigPath();
    const RelayServer relay(PrivateDocument(), relaySettings);

    const std::vector<StepReport> steps = RunCheck(SettingsThrough(relay.Url()));

    // A relay deployment reports 15 steps, against 14 for a direct check.
    ASSERT_EQ(steps.size(), 15u);
    for (const StepReport &step : steps) {
        // Off counts as fine here: steps that do not apply to a relay deployment are reported as
        // Off.
        EXPECT_TRUE(step.result == StepResult::Passed || step.result == StepResult::Off)
                << Described(step);
        for (const std::string &text : step.warnings) {
            // No warning or description may contain the secret. Since the relay's public document
            // is used, the published-secret warning must not appear.
            EXPECT_EQ(text.find(sandbox->AppSecret()), std::string::npos);
            EXPECT_NE(text, kPublishedSecretWarning);
        }
        EXPECT_EQ(Described(step).find(sandbox->AppSecret()), std::string::npos);
    }
    EXPECT_EQ(StepNamed(steps, "keys").outcome,
              "key " + sandbox->AppKey() + ", signed by the relay (api/signing relay)");
    EXPECT_EQ(StepNamed(steps, "relay refusal").result, StepResult::Passed);
}

TEST_P(RelayCheckTest, ARelayThatSignsAnythingFailsTheRefusalStepAlone)
{
    SandboxOptions options;
    options.dialect = GetParam();
    StartSandbox(options);
    const SignsAnythingRelay relay(*sandbox, PrivateDocument());

    const std::vector<StepReport> steps = RunCheck(SettingsThrough(relay.Url()));

    // Only the refusal step fails when the relay signs anything. Its advice tells the publisher to
    // run velmora-relay.
    const StepReport &refusal = StepNamed(steps, "relay refusal");
    EXPECT_EQ(refusal.result, StepResult::Failed) << Described(refusal);
    EXPECT_TRUE(AdviceHolds(refusal, "run velmora-relay"));
    for (const StepReport &step : steps) {
        if (step.step != "relay refusal") {
            EXPECT_TRUE(step.result == StepResult::Passed || step.result == StepResult::Off)
                    << Described(step);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         RelayCheckTest,
                         testing::Values(Dialect::Of2010, Dialect::Today),
                         [](const testing::TestParamInfo<Dialect> &param) {
                             // Test names must be plain identifiers, so each of the two dialects
                             // gets a fixed name.
                             return std::string(param.param == Dialect::Today ? "Today" : "Of2010");
                         });

} // namespace

} // namespace velmora
