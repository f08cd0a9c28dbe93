// The built velmora-check program, run as a publisher runs it.

#include "tests/checker/CheckerTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {

namespace {

struct Finished
{
    int status = -1; // the exit status, or -1 when the program did not exit normally
    std::string output;
};

// Runs velmora-check with the arguments, VELMORA_CA_FILE set to caFile when it is not empty.
Finished RunChecker(const std::vector<std::string> &args, const std::string &caFile = {})
{
    // The one pipe takes both stdout and stderr, so the output holds both streams as a terminal
    // would show them. If pipe() fails, the default Finished comes back with status -1 and empty
    // output.
    int output[2];
    if (pipe(output) != 0) {
        return {};
    }
    // argv[0] is the program's name. The other entries point into the caller's strings, which stay
    // alive until execv, because args is held by reference for the whole call.
    std::vector<char *> argv{const_cast<char *>("velmora-check")};
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    // execv needs a null-terminated argv.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        // Once both ends are copied onto stdout and stderr, the child closes the originals, so the
        // only writers left on the pipe are the program's two streams.
        close(output[0]);
        close(output[1]);
        // The variable is unset rather than left as inherited, so the untrusted run cannot pick up
        // an authority from the test's own environment.
        if (caFile.empty()) {
            unsetenv("VELMORA_CA_FILE");
        } else {
            setenv("VELMORA_CA_FILE", caFile.c_str(), 1);
        }
        execv(VELMORA_CHECK_EXECUTABLE, argv.data());
        // This is reached only when execv fails. _exit leaves the process without running the test
        // binary's exit handlers, and the parent then reads status 127.
        _exit(127);
    }
    // The parent closes its own write end so that read() returns 0 once the child exits. If it
    // stayed open, the loop below would block forever.
    close(output[1]);
    Finished finished;
    char buffer[4096];
    // The pipe is drained before waitpid, so a child writing more than the pipe buffer holds never
    // blocks waiting for a reader. The loop stops on end of file (0) or on an error (-1).
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) {
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    int status = 0;
    // A failed fork (child -1) or a child killed by a signal leaves status at -1, so those runs
    // fail any check for 0, 1 or 2.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        finished.status = WEXITSTATUS(status);
    }
    return finished;
}

// Over https, the program trusts the sandbox's authority through VELMORA_CA_FILE alone.
TEST_F(SandboxCheckTest, TheProgramChecksTheSiteRootAndPathItIsGiven)
{
    const TemporaryFile caFile;
    SandboxOptions options;
    options.https = true;
    options.caFile = caFile.Path();
    StartSandbox(options);
    const std::vector<std::string> args{
            "--site-root", sandbox->SiteRoot(), "--config-path", sandbox->ConfigPath()};
    const Finished passed = RunChecker(args, caFile.Path());
    EXPECT_EQ(passed.status, 0) << passed.output;
    EXPECT_NE(passed.output.find("\nAll 14 steps passed, 1 with a warning.\n"), std::string::npos)
            << passed.output;
    // The same arguments without VELMORA_CA_FILE must fail with exit status 1, because the
    // sandbox's certificate is then unknown to the program.
    const Finished untrusted = RunChecker(args);
    EXPECT_EQ(untrusted.status, 1) << untrusted.output;
    EXPECT_NE(untrusted.output.find("FAILED: certificate not trusted"), std::string::npos)
            << untrusted.output;

    SandboxFaults faults;
    faults.config = SandboxFaults::Config::Missing;
    sandbox->SetFaults(faults);
    // With the document gone, --quiet must still print the failed configuration step and its HTTP
    // 404.
    const Finished failed = RunChecker(
            {"--quiet", "--site-root", sandbox->SiteRoot(), "--config-path", sandbox->ConfigPath()},
            caFile.Path());
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("configuration document"), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("FAILED: HTTP 404"), std::string::npos) << failed.output;
}

// A bad option value is refused with status 2, which keeps it apart from status 1 for a failed
// check. No sandbox is needed, so this is a plain TEST.
TEST(CheckExecutableTest, RefusesABadCommandLineWithStatusTwo)
{
    const Finished refused = RunChecker({"--timeout", "never"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find("--timeout"), std::string::npos) << refused.output;
}

} // namespace

} // namespace velmora
