// What the environment adds to the compiled deployment.

#include "controller/Deployment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {

namespace {

// WithEnvironment takes caFile from VELMORA_CA_FILE only when the variable is set and not empty;
// otherwise the deployment's own value stays. siteRoot is left alone in every case.
TEST(DeploymentTest, TheEnvironmentNamesTheExtraAuthority)
{
    const struct
    {
        const char *label;
        std::optional<std::string> variable; // VELMORA_CA_FILE, or unset
        std::string given;                   // the deployment's own
        std::string expected;
    } cases[] = {
            {"unset", std::nullopt, "", ""},
            {"unset, a launcher's kept", std::nullopt, "/run/demo/ca.pem", "/run/demo/ca.pem"},
            {"empty", "", "/run/demo/ca.pem", "/run/demo/ca.pem"},
            {"set", "/etc/velmora/ca.pem", "", "/etc/velmora/ca.pem"},
    };

    for (const auto &c : cases) {
        if (c.variable) {
            // Overwrite is on, so each case replaces the value the previous case set.
            setenv("VELMORA_CA_FILE", c.variable->c_str(), 1);
        } else {
            unsetenv("VELMORA_CA_FILE");
        }
        Deployment deployment;
        deployment.siteRoot = "https://www.example.com/";
        deployment.caFile = c.given;
        const Deployment read = WithEnvironment(deployment);
        EXPECT_EQ(read.caFile, c.expected) << c.label;
        EXPECT_EQ(read.siteRoot, "https://www.example.com/") << c.label;
    }
    // Left unset so that later tests in the same process see no value from the last case.
    unsetenv("VELMORA_CA_FILE");
}

} // namespace

} // namespace velmora
