#include "clients/HttpClient.h"
#include "harness/TemporaryFile.h"
#include "sandbox/SandboxServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Kills and reaps the child when the test leaves early, so that no sandbox outlives a failure.
class ChildGuard
{
public:
    explicit ChildGuard(pid_t pid)
        : m_pid(pid)
    {}

    ~ChildGuard()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    ChildGuard(const ChildGuard &) = delete;
    ChildGuard &operator=(const ChildGuard &) = delete;

    // Sends the signal and waits for the child's end; returns its wait status.
    int SignalAndReap(int signal)
    {
        kill(m_pid, signal);
        int status = 0;
        const pid_t reaped = waitpid(m_pid, &status, 0);
        EXPECT_EQ(reaped, m_pid);
        m_pid = 0;
        return status;
    }

private:
    pid_t m_pid;
};

// The first line from the descriptor, or what arrived of it before the deadline or the end.
// The deadline only bounds a broken start; it measures nothing.
std::string FirstLine(int fd, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0ms || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return line;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') {
            return line;
        }
        line += c;
    }
}

// Starts velmora-sandbox with the arguments, its standard output into the descriptor.
pid_t StartSandbox(const std::vector<std::string> &args, int output)
{
    const pid_t child = fork();
    if (child == 0) {
        dup2(output, STDOUT_FILENO);
        std::vector<char *> argv{const_cast<char *>("velmora-sandbox")};
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(VELMORA_SANDBOX_EXECUTABLE, argv.data());
        _exit(127);
    }
    return child;
}

// velmora-sandbox as a publisher runs it: first line the port, serving until SIGTERM; serving
// https, the authority's certificate is in its file once the port is printed.
TEST(ExecutableTest, PrintsItsPortServesAndStopsCleanlyOnSigterm)
{
    const TemporaryFile caFile;

    const struct
    {
        const char *scheme;
        std::vector<std::string> args;
    } cases[] = {
            {"http", {"--port", "0", "--quiet"}},
            {"https", {"--port", "0", "--quiet", "--https", "--ca-file", caFile.Path()}},
    };

    for (const auto &c : cases) {
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        const pid_t child = StartSandbox(c.args, output[1]);
        ASSERT_GE(child, 0);
        ChildGuard guard(child);
        close(output[1]);
        const std::string line = FirstLine(output[0], 10s);
        close(output[0]);
        const int port = std::atoi(line.c_str());
        ASSERT_GT(port, 0) << c.scheme << ": " << line;

        HttpClient http;
        if (c.scheme == std::string("https")) {
            EXPECT_TRUE(caFile.Text().ends_with("-----END CERTIFICATE-----\n"));
            http.SetCaFile(caFile.Path());
        }
        const std::string config =
                http.Get(std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port)
                         + "/taoke/8f14e45fceea167a5a36dedd4bea2543/"
                           "c9f0f895fb98ab9159f51fd0297e236d/api.php");
        EXPECT_NE(config.find("<app_sec>"), std::string::npos) << c.scheme;

        const int status = guard.SignalAndReap(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status)) << c.scheme << ": ended by a signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.scheme;
    }
}

// A second sandbox on a port that one serves must not start: the kernel would share the
// connections between the two, and a client would meet either at random.
TEST(ExecutableTest, RefusesAPortThatAnotherServerListensOn)
{
    SandboxOptions options;
    options.logRequests = false;
    const SandboxServer first(options);
    const std::string port = std::to_string(first.Port());

    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        freopen("/dev/null", "w", stdout);
        execl(VELMORA_SANDBOX_EXECUTABLE,
              "velmora-sandbox",
              "--port",
              port.c_str(),
              "--quiet",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    ChildGuard guard(child);
    close(errors[1]);
    const std::string message = FirstLine(errors[0], 10s);
    close(errors[0]);
    EXPECT_EQ(message,
              "velmora-sandbox: port " + port + " is taken: another program listens there");
    // Still running here means it listens beside the first: SIGTERM ends it with status 0.
    const int status = guard.SignalAndReap(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ExecutableTest, RefusesAnUnknownOption)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        execl(VELMORA_SANDBOX_EXECUTABLE,
              "velmora-sandbox",
              "--no-such-option",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace

} // namespace velmora
