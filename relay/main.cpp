#include "relay/PublicDocument.h"
#include "relay/RelayCommandLine.h"
#include "relay/RelayPolicy.h"
#include "relay/RelayServer.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

namespace {

constexpr std::size_t kMaxDocumentBytes = std::size_t{4} * 1024 * 1024;

std::string ReadDocument(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the private document " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().size() > kMaxDocumentBytes) {
        throw std::runtime_error("the private document " + path + " is larger than 4 MiB");
    }
    return text.str();
}

// Blocks SIGINT and SIGTERM in this thread and every thread started after it, so that only
// the wait in main receives them.
sigset_t BlockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

int PrintPublicDocument(const RelayCommandLine &commandLine)
{
    const std::string document = ReadDocument(commandLine.publicDocumentFile);
    const RelayPolicy policy(document);
    const RelaySettings &settings = commandLine.settings;
    const std::string url = settings.publicUrl.empty()
            ? "http://" + settings.address + ":" + std::to_string(settings.port) + "/"
            : settings.publicUrl;
    const std::string published = MakePublicDocument(document, policy.AppSecret(), url);
    std::fwrite(published.data(), 1, published.size(), stdout);
    return 0;
}

int Serve(RelayCommandLine commandLine)
{
    const sigset_t stopSignals = BlockStopSignals();
    const RelayServer server(ReadDocument(commandLine.documentFile),
                             std::move(commandLine.settings));
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    std::fprintf(stderr,
                 "velmora-relay: listening on %s (public document at %s)\n",
                 server.Url().c_str(),
                 server.DocumentUrl().c_str());
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "velmora-relay: stopping on signal %d\n", signal);
    return 0;
}

} // namespace

} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    RelayCommandLine commandLine;
    try {
        commandLine = ParseRelayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr,
                     "velmora-relay: %s\n%s",
                     error.what(),
                     std::string(RelayUsageText()).c_str());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(std::string(RelayUsageText()).c_str(), stdout);
        return 0;
    }
    try {
        if (!commandLine.publicDocumentFile.empty()) {
            return PrintPublicDocument(commandLine);
        }
        return Serve(std::move(commandLine));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-relay: %s\n", error.what());
        return 1;
    }
}
