#include "app/DemoDeployment.h"
#include "app/DemoRelay.h"
#include "app/DemoSandbox.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Only bounds a broken case; it measures nothing.
constexpr auto kGenerousLimit = 20s;

std::string PortOf(const std::string &address)
{
    const std::string port = address.substr(address.rfind(':') + 1);
    return port.substr(0, port.find('/'));
}

// A stand-in for the relay program: a script that reads the document it is handed and names a
// port. "@FOREIGN_PORT@" in it stands for the port of a server that the script did not start.
struct RelayCase
{
    const char *name;
    const char *script; // nullptr: the relay program itself
    const char *reason; // part of the message shown to the shopper; empty when it starts
};

class DemoRelayStartTest : public ::testing::TestWithParam<RelayCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_sandbox.Start(), "");
        Deployment compiled;
        compiled.siteRoot = "http://127.0.0.1:1/";
        compiled.configPath = VELMORA_CONFIG_PATH;
        m_onSandbox = DemoDeployment(compiled, m_sandbox.SiteRoot(), m_sandbox.CaFile());
        m_program = VELMORA_RELAY_EXECUTABLE;
        if (GetParam().script != nullptr) {
            m_program = fs::path(::testing::TempDir())
                    / ("velmora-relay-" + std::to_string(::getpid()));
            std::string script = GetParam().script;
            const std::string placeholder = "@FOREIGN_PORT@";
            if (const auto at = script.find(placeholder); at != std::string::npos) {
                script.replace(at, placeholder.size(), PortOf(m_foreign.BaseUrl()));
            }
            std::ofstream(m_program) << script;
            ::chmod(m_program.c_str(), 0755);
        }
    }

    void TearDown() override
    {
        if (GetParam().script != nullptr) {
            fs::remove(m_program);
            fs::remove(m_program.string() + ".pid");
        }
    }

    LoopbackServer m_foreign;
    DemoSandbox m_sandbox{VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit};
    Deployment m_onSandbox;
    fs::path m_program;
};

// Plain http proves nothing of who answers: the relay's port is taken only once its own process
// is seen to listen there.
TEST_P(DemoRelayStartTest, TakesOnlyAPortItsProcessListensOn)
{
    DemoRelay relay(m_program, kGenerousLimit);
    const std::string failure = relay.Start(m_onSandbox);
    const std::string reason = GetParam().reason;
    if (reason.empty()) {
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(relay.SiteRoot().starts_with("http://127.0.0.1:")) << relay.SiteRoot();
        EXPECT_GT(relay.ProcessId(), 0);
        return;
    }
    EXPECT_NE(failure.find(reason), std::string::npos) << failure;
    EXPECT_EQ(relay.SiteRoot(), "");
    EXPECT_EQ(relay.ProcessId(), 0);
    pid_t pid = 0;
    if (std::ifstream(m_program.string() + ".pid") >> pid) {
        EXPECT_EQ(::kill(pid, 0), -1) << "the failed relay is still running";
    }
    EXPECT_EQ(m_foreign.Targets(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
        Programs,
        DemoRelayStartTest,
        ::testing::Values(
                RelayCase{"TheRelay", nullptr, ""},
                RelayCase{
                        "NamesAPortNobodyListensOn",
                        "#!/bin/sh\necho $$ > \"$0.pid\"\ncat > /dev/null\necho 1\nexec sleep 60\n",
                        "does not listen on the port it named (1)"},
                RelayCase{"NamesThePortOfAServerItDidNotStart",
                          "#!/bin/sh\necho $$ > \"$0.pid\"\ncat > /dev/null\necho @FOREIGN_PORT@\n"
                          "exec sleep 60\n",
                          "does not listen on the port it named"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora
