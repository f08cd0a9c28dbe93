#include "clients/HttpClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// velmora-sandbox as a publisher runs it: first line the port, serving until SIGTERM.
TEST(ExecutableTest, PrintsItsPortServesAndStopsCleanlyOnSigterm)
{
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(VELMORA_SANDBOX_EXECUTABLE,
              "velmora-sandbox",
              "--port",
              "0",
              "--quiet",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(output[1]);
    FILE *stream = fdopen(output[0], "r");
    ASSERT_NE(stream, nullptr);
    char line[64] = {};
    const bool gotLine = std::fgets(line, sizeof line, stream) != nullptr;
    const int port = gotLine ? std::atoi(line) : 0;
    EXPECT_GT(port, 0) << line;

    if (port > 0) {
        HttpClient http;
        const std::string config = http.Get("http://127.0.0.1:" + std::to_string(port)
                                            + "/taoke/8f14e45fceea167a5a36dedd4bea2543/"
                                              "c9f0f895fb98ab9159f51fd0297e236d/api.php");
        EXPECT_NE(config.find("<app_sec>"), std::string::npos);
    }
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::fclose(stream);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal instead of stopping";
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
