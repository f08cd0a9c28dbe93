// Addresses that libcurl would fetch over plain http without their being written as an absolute
// http:// address: the check sends nothing to them and fails the step, naming the address and
// why; an address written otherwise but fetched over http (upper case) is warned of.

#include "checker/DeploymentCheck.h"
#include "checker/PlainHttpWarning.h"
#include "tests/checker/CheckerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {

namespace {

// The steps that send a request to the document's gateway in the sandbox's document.
const std::vector<std::string> kGatewaySteps{"item search", "top-level categories"};

struct AddressCase
{
    const char *label;
    // The address as written, made from the sandbox's own ("http://127.0.0.1:<port>/...").
    std::function<std::string(const std::string &)> written;
    const char *why; // empty: the address is fetched, over plain http
};

std::string Replaced(std::string address, const std::string &from, const std::string &to)
{
    return address.replace(address.find(from), from.size(), to);
}

const AddressCase kAddressCases[] = {
        {"one slash",
         [](const std::string &a) { return Replaced(a, "http://", "http:/"); },
         "not an absolute http:// or https:// address: it needs exactly two slashes after http:"},
        {"three slashes",
         [](const std::string &a) { return Replaced(a, "http://", "http:///"); },
         "it needs exactly two slashes after http:"},
        {"no scheme",
         [](const std::string &a) { return Replaced(a, "http://", ""); },
         "it does not begin with http:// or https://"},
        {"a scheme of no web",
         [](const std::string &a) { return Replaced(a, "http://", "ftp://"); },
         "its scheme is ftp, not http or https"},
        {"upper case", [](const std::string &a) { return Replaced(a, "http://", "HTTP://"); }, ""},
};

TEST_F(SandboxCheckTest, ADocumentsGatewayIsFetchedOnlyAsAnAbsoluteHttpAddress)
{
    // The gateway the document names; another sandbox serves the document.
    // Both hold the same secret, so that the gateway takes what the document's keys sign.
    constexpr const char *kSecret = "0123456789abcdef0123456789abcdef";
    SandboxOptions gatewayOptions;
    gatewayOptions.logRequests = false;
    gatewayOptions.appSecret = kSecret;
    SandboxServer gateway(gatewayOptions);
    for (const AddressCase &c : kAddressCases) {
        const std::string written = c.written(gateway.GatewayUrl());
        const TemporaryFile document(TemplateReplacing("@GATEWAY_URL@", written));
        SandboxOptions options;
        options.configDocumentFile = document.Path();
        options.appSecret = kSecret;
        StartSandbox(options);
        DeploymentCheck check(Settings());
        std::vector<StepReport> steps = check.Run();
        WarnOfPlainHttp(steps, check.StepAddresses());

        for (const std::string &name : kGatewaySteps) {
            const StepReport &step = StepNamed(steps, name);
            if (*c.why == '\0') {
                EXPECT_EQ(step.result, StepResult::Passed) << c.label << ": " << Described(step);
                ASSERT_EQ(step.warnings.size(), 1u) << c.label << ": " << Described(step);
                EXPECT_EQ(step.warnings[0].rfind(written + " is plain http: ", 0), 0u)
                        << c.label << ": " << step.warnings[0];
                continue;
            }
            EXPECT_EQ(step.result, StepResult::Failed) << c.label << ": " << Described(step);
            EXPECT_EQ(step.outcome, "not an http address") << c.label << ": " << Described(step);
            EXPECT_TRUE(AdviceHolds(step, written + " is refused, "))
                    << c.label << ": " << Described(step);
            EXPECT_TRUE(AdviceHolds(step, c.why)) << c.label << ": " << Described(step);
            EXPECT_TRUE(AdviceHolds(step, "nothing was sent"))
                    << c.label << ": " << Described(step);
            EXPECT_TRUE(step.warnings.empty()) << c.label;
        }
        EXPECT_EQ(gateway.Requests().empty(), *c.why != '\0') << c.label;
        gateway.ClearRequests();
    }
}

TEST_F(SandboxCheckTest, AConfigurationAddressWithOneSlashIsRefusedUnsent)
{
    StartSandbox();
    for (const AddressCase &c : kAddressCases) {
        if (*c.why == '\0') {
            continue;
        }
        CheckSettings settings = Settings();
        settings.deployment.siteRoot = c.written(sandbox->SiteRoot());
        const std::string address = settings.deployment.siteRoot + settings.deployment.configPath;
        DeploymentCheck check(settings);
        std::vector<StepReport> steps = check.Run();
        WarnOfPlainHttp(steps, check.StepAddresses());
        const StepReport &document = StepNamed(steps, "configuration document");
        EXPECT_EQ(document.result, StepResult::Failed) << c.label << ": " << Described(document);
        EXPECT_TRUE(AdviceHolds(document, address + " is refused, "))
                << c.label << ": " << Described(document);
        EXPECT_TRUE(AdviceHolds(document, c.why)) << c.label << ": " << Described(document);
        EXPECT_TRUE(document.warnings.empty()) << c.label;
        EXPECT_TRUE(sandbox->Requests().empty()) << c.label;
    }
}

} // namespace

} // namespace velmora
