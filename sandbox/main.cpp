/*
 * Runs the sandbox server from the command line until a stop signal arrives. A bad argument prints
 * the error and usage and exits with 2, and help prints usage and exits with 0. Otherwise it
 * blocks the stop signals, starts the server, prints its port on standard output and waits for one
 * of those signals.
 */
#include "cli/StopSignals.h"
#include "sandbox/CommandLine.h"
#include "sandbox/SandboxServer.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

int main(int argc, char **argv)
{
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument &error) {
        std::fprintf(
                stderr, "velmora-sandbox: %s\n%s", error.what(), std::string(UsageText()).c_str());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(std::string(UsageText()).c_str(), stdout);
        return 0;
    }

    // Blocked before the server starts so that threads created afterwards inherit the mask, and
    // sigwait receives the signal rather than its default action ending the process.
    const sigset_t stopSignals = BlockStopSignals();
    try {
        const SandboxServer server(std::move(commandLine.options));
        // Only the port goes to standard output, flushed at once, so a reader of that pipe sees it
        // while the server runs; the other messages go to stderr.
        std::printf("%d\n", server.Port());
        std::fflush(stdout);
        std::fprintf(stderr,
                     "velmora-sandbox: serving %s (configuration at %s)\n",
                     server.SiteRoot().c_str(),
                     server.ConfigUrl().c_str());
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::fprintf(stderr, "velmora-sandbox: stopping on signal %d\n", signal);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-sandbox: %s\n", error.what());
        return 1;
    }
    return 0;
}
