#include "app/FileDescriptor.h"
#include "clients/HttpClient.h"
#include "tests/app/DemoProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerousLimit = DemoProgram::kGenerousLimit;

// The first capture of `pattern` in `text`; empty when it is not there.
std::string Captured(const std::string &text, const std::string &pattern, int group = 1)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[group].str() : std::string();
}

// The program's children that run the relay program.
std::vector<pid_t> RelaysOf(pid_t program)
{
    std::vector<pid_t> relays;
    const fs::path relay = fs::canonical(VELMORA_RELAY_EXECUTABLE);
    std::error_code error;
    for (const auto &task :
         fs::directory_iterator("/proc/" + std::to_string(program) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::error_code gone;
            if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", gone) == relay) {
                relays.push_back(child);
            }
        }
    }
    return relays;
}

std::string Fetch(const std::string &url, const std::string &caFile = {})
{
    try {
        HttpClient client;
        client.SetCaFile(caFile);
        return client.Get(url);
    } catch (const HttpError &) {
        return {};
    }
}

// The value of a sample in the Prometheus text, -1 when it is not there.
long long Sample(const std::string &metrics, const std::string &sample)
{
    const std::string line = "\n" + sample + " ";
    const std::size_t at = ("\n" + metrics).find(line);
    return at == std::string::npos ? -1 : std::atoll(metrics.c_str() + at + line.size() - 1);
}

std::string Requests(const std::string &method, const std::string &outcome)
{
    return "velmora_relay_requests_total{method=\"" + method + "\",outcome=\"" + outcome + "\"}";
}

// A demo started with --relay runs its window through a relay of its own in front of its
// sandbox: the window's document comes from the relay without the secret, its first search is
// signed by the relay and answered, and the relay goes with the program.
TEST(DemoRelayTest, TheWindowSearchesThroughItsOwnRelayWhichGoesWithTheProgram)
{
    DemoProgram program({"--relay"});
    ASSERT_GT(program.Pid(), 0);
    const std::string relayLine = R"(velmora: demo relay on (http://127\.0\.0\.1:\d+/) \()";
    ASSERT_TRUE(program.ReadUntil([&](const std::string &text) {
        return !Captured(text, relayLine).empty();
    })) << program.Output();
    const std::string output = program.Output();
    const std::string relayRoot = Captured(output, relayLine);
    const std::string sandboxRoot =
            Captured(output, R"(velmora: demo marketplace on (https://127\.0\.0\.1:\d+/) )");
    const std::string caFile = Captured(output, R"(its certificate authority: ([^)]+)\))");
    ASSERT_NE(sandboxRoot, "") << output;
    ASSERT_NE(sandboxRoot, relayRoot);

    // The relay is the program's own child, and the one that serves the address it printed.
    const std::vector<pid_t> relays = RelaysOf(program.Pid());
    ASSERT_EQ(relays.size(), 1u) << output;
    const FileDescriptor relay(static_cast<int>(::syscall(SYS_pidfd_open, relays[0], 0)));
    ASSERT_TRUE(relay.Valid());
    EXPECT_EQ(Fetch(relayRoot + "healthz"), "ok\n");

    // The relay serves the sandbox's document without its secret.
    const std::string privateDocument = Fetch(sandboxRoot + VELMORA_CONFIG_PATH, caFile);
    const std::string secret = Captured(privateDocument, R"(<app_sec>([^<]+)</app_sec>)");
    ASSERT_NE(secret, "") << privateDocument;
    const std::string publicDocument = Fetch(relayRoot + VELMORA_CONFIG_PATH);
    EXPECT_NE(publicDocument.find("<signing>relay</signing>"), std::string::npos) << publicDocument;
    EXPECT_EQ(publicDocument.find(secret), std::string::npos);
    EXPECT_EQ(publicDocument.find("<app_sec>"), std::string::npos);

    // The member lookup asks for the sellers of the item search's rows: once it has been
    // answered, the window's first search went through the relay and its answer was read.
    const std::string itemsAnswered = Requests("taobao.taobaoke.items.get", "miss");
    const std::string usersAnswered = Requests("taobao.users.get", "miss");
    std::string metrics;
    ASSERT_TRUE(program.ReadUntil([&](const std::string &) {
        metrics = Fetch(relayRoot + "metrics");
        return Sample(metrics, usersAnswered) > 0;
    })) << metrics;
    EXPECT_GE(Sample(metrics, itemsAnswered), 1) << metrics;
    EXPECT_EQ(Captured(metrics, R"((velmora_relay_refusals_total\{[^}]*\} [1-9]))"), "") << metrics;
    EXPECT_EQ(Captured(metrics, R"((outcome="failed"\} [1-9]))"), "") << metrics;
    // The window took its document from the relay (its access log, in the program's output).
    EXPECT_NE(program.Output().find(std::string(" /") + VELMORA_CONFIG_PATH + " document 200"),
              std::string::npos)
            << program.Output();

    const int status = program.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pollfd ended{relay.Get(), POLLIN, 0};
    const bool relayEnded =
            ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kGenerousLimit).count()))
            == 1;
    if (!relayEnded) {
        ::syscall(SYS_pidfd_send_signal, relay.Get(), SIGKILL, nullptr, 0);
    }
    ASSERT_TRUE(relayEnded) << "the relay outlived its program";
    EXPECT_EQ(Fetch(relayRoot + "healthz"), "");
    // Neither the program nor its servers showed the secret.
    program.ReadUntil([](const std::string &) { return false; });
    EXPECT_EQ(program.Output().find(secret), std::string::npos);
}

} // namespace

} // namespace velmora
