#include "app/DemoSandbox.h"
#include "clients/HttpClient.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace velmora {

namespace {

using CaseNames::PrintTo;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kGenerousLimit = 10s;

int PortOf(const std::string &address)
{
    return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

std::string SiteRoot(int port)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

bool Serves(int port)
{
    try {
        HttpClient().Get(SiteRoot(port));
        return true;
    } catch (const HttpError &) {
        return false;
    }
}

// Whether the process (not necessarily a child of this one) ends within the limit. Only bounds a
// broken case; it measures nothing.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!process.Valid()) {
        return errno == ESRCH; // gone already
    }
    pollfd ended{process.Get(), POLLIN, 0};
    return ::poll(&ended, 1, static_cast<int>(limit.count())) == 1;
}

TEST(DemoSandboxTest, StartsTheSandboxWhenNothingAnswersAndStopsItWhenItGoes)
{
    const int port = PortOf(ClosedSiteRoot());
    pid_t pid = 0;
    {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, port, kGenerousLimit);
        ASSERT_EQ(sandbox.Start(), "");
        pid = sandbox.ProcessId();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(Serves(port));
        EXPECT_EQ(sandbox.Start(), "") << "a second start while it runs";
        EXPECT_EQ(sandbox.ProcessId(), pid);
    }
    // Going waits for the sandbox's end, so nothing is left serving.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_FALSE(Serves(port));
}

TEST(DemoSandboxTest, LeavesASandboxThatAnswersAlreadyAlone)
{
    LoopbackServer running;
    running.SetBody("already here");
    const int port = PortOf(running.BaseUrl());
    {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, port, kGenerousLimit);
        EXPECT_EQ(sandbox.Start(), "");
        EXPECT_EQ(sandbox.ProcessId(), 0);
    }
    EXPECT_EQ(HttpClient().Get(SiteRoot(port)), "already here");
}

// A crash or a signal that ends the program at once leaves it no time to stop the sandbox: the
// kernel must.
TEST(DemoSandboxTest, StopsWhenItsProgramIsKilled)
{
    // The orphaned sandbox is handed to this process, which can then see its end and reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int port = PortOf(ClosedSiteRoot());
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, port, kGenerousLimit);
        const pid_t started = sandbox.Start().empty() ? sandbox.ProcessId() : 0;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &started, sizeof started);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    pid_t sandbox = 0;
    ASSERT_EQ(::read(report[0], &sandbox, sizeof sandbox), static_cast<ssize_t>(sizeof sandbox));
    ::close(report[0]);
    ASSERT_GT(sandbox, 0);
    ASSERT_TRUE(Serves(port));

    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    const bool ended = EndsWithin(sandbox, kGenerousLimit);
    if (!ended) {
        ::kill(sandbox, SIGKILL);
    }
    int status = 0;
    ::waitpid(sandbox, &status, 0);
    EXPECT_TRUE(ended) << "the sandbox outlived its program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped cleanly on SIGTERM";
    EXPECT_FALSE(Serves(port));
}

// A stand-in for the sandbox program: a script, or nothing at all. A script that may keep running
// records its process id in "<program>.pid".
struct StartFailure
{
    const char *name;
    const char *script; // nullptr: no program at the path
    bool executable;
    std::chrono::milliseconds limit;
    const char *reason; // part of the message shown to the shopper
};

class DemoSandboxFailureTest : public ::testing::TestWithParam<StartFailure>
{
protected:
    void SetUp() override
    {
        m_folder = fs::path(::testing::TempDir()) / ("demo-sandbox-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        m_program = m_folder / "velmora-sandbox";
        if (GetParam().script != nullptr) {
            std::ofstream(m_program) << GetParam().script;
            ::chmod(m_program.c_str(), GetParam().executable ? 0755 : 0644);
        }
    }

    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    fs::path m_program;
};

TEST_P(DemoSandboxFailureTest, SaysWhyAndLeavesNothingRunning)
{
    const int port = PortOf(ClosedSiteRoot());
    DemoSandbox sandbox(m_program, port, GetParam().limit);
    const std::string failure = sandbox.Start();
    EXPECT_NE(failure.find(GetParam().reason), std::string::npos) << failure;
    EXPECT_EQ(sandbox.ProcessId(), 0);
    pid_t pid = 0;
    if (std::ifstream(m_program.string() + ".pid") >> pid) {
        EXPECT_EQ(::kill(pid, 0), -1) << "the failed sandbox is still running";
    }
}

INSTANTIATE_TEST_SUITE_P(
        Programs,
        DemoSandboxFailureTest,
        ::testing::Values(
                StartFailure{"Missing", nullptr, true, kGenerousLimit, "is not installed"},
                StartFailure{
                        "NotExecutable", "#!/bin/sh\n", false, kGenerousLimit, "cannot be run"},
                StartFailure{"UnknownInterpreter",
                             "#!/nonexistent/shell\n",
                             true,
                             kGenerousLimit,
                             "could not be run"},
                StartFailure{
                        "EndsAtOnce", "#!/bin/sh\nexit 3\n", true, kGenerousLimit, "exit status 3"},
                StartFailure{"KilledAtStart",
                             "#!/bin/sh\nkill -9 $$\n",
                             true,
                             kGenerousLimit,
                             "signal 9"},
                StartFailure{"NeverListens",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n",
                             true,
                             300ms,
                             "within 300 ms"},
                StartFailure{"PrintsAPortButDoesNotListen",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\necho 1\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "does not answer"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora
