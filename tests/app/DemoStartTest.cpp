#include "tests/app/DemoProgram.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;
using namespace std::chrono_literals;

// Whether a line of the output is the browser engine's error about a certificate or a TLS
// connection: its verifier's refusal, a failed handshake, a network error of the certificate
// range (-200 to -299).
bool IsCertificateError(const std::string &line)
{
    static const std::regex error(R"(ERROR:.*(cert|ssl|tls|handshake|issuer|net_error -2\d\d))",
                                  std::regex::icase);
    return std::regex_search(line, error);
}

struct StartCase
{
    const char *name;
    std::vector<std::string> options;
};

class DemoStartTest : public ::testing::TestWithParam<StartCase>
{};

// The demo's browser engine takes its sandbox's certificate before it loads anything from it: a
// normal start shows the first results page with its pictures from the sandbox over https, and
// the engine refuses none of them first.
TEST_P(DemoStartTest, TheEngineRefusesNothingOfTheDemo)
{
    // The engine logs each request it makes (its own log, at level 1 for that file alone), which
    // shows when the first results page fetches its pictures.
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS",
             "--enable-logging=stderr --vmodule=network_delegate=1",
             1);
    DemoProgram program(GetParam().options);
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    ASSERT_GT(program.Pid(), 0);

    const std::regex sandboxLine(R"(velmora: demo marketplace on (https://127\.0\.0\.1:\d+/) )");
    std::smatch sandbox;
    ASSERT_TRUE(program.ReadUntil([&](const std::string &text) {
        return std::regex_search(text, sandbox, sandboxLine);
    })) << program.Output();
    const std::string picture = "NotifyBeforeURLRequest: " + sandbox[1].str() + "pic/";
    ASSERT_TRUE(program.ReadUntil([&](const std::string &text) {
        return text.find(picture) != std::string::npos;
    })) << program.Output();
    // The engine checks the pictures' connections within moments of their requests: what it says
    // of them is in by then.
    program.ReadUntil([](const std::string &) { return false; }, 3s);
    const int status = program.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::istringstream output(program.Output());
    for (std::string line; std::getline(output, line);) {
        EXPECT_FALSE(IsCertificateError(line)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts,
                         DemoStartTest,
                         ::testing::Values(StartCase{"OnItsSandbox", {}},
                                           StartCase{"BehindItsRelay", {"--relay"}}),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
