/*
 * Runs velmora-relay from its command line, in one of two modes: print the public document made
 * from a private one and exit, or serve until a stop signal arrives. The private document is read
 * from a file, or from standard input when the path is "-", and may not exceed 4 MiB. Exit codes
 * are 2 when parsing raises std::invalid_argument, 1 for any std::exception raised later, and 0
 * otherwise. Serve gets the stop-signal set from BlockStopSignals before building the server and
 * later waits on that same set with sigwait.
 */
#include "cli/StopSignals.h"
#include "relay/PublicDocument.h"
#include "relay/RelayCommandLine.h"
#include "relay/RelayPolicy.h"
#include "relay/RelayServer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

constexpr std::size_t kMaxDocumentBytes = std::size_t{4} * 1024 * 1024;

// The path that names standard input: a launcher hands the document over a pipe, so that the
// secret is in no file.
constexpr std::string_view kStandardInput = "-";

// Reads no more than one byte past the bound, whatever the input holds.
std::string ReadBounded(std::istream &in, const std::string &name)
{
    // Asks for one byte more than the bound: if that byte arrives, the document is too large.
    // Example: a 10-byte file reads 10 bytes, reaches end of file, and the string is cut back to
    // gcount, 10.
    std::string text(kMaxDocumentBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read sets eofbit and failbit, which are expected here; only badbit is treated as a
    // read failure.
    if (in.bad()) {
        throw std::runtime_error("cannot read the private document " + name);
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxDocumentBytes) {
        throw std::runtime_error("the private document " + name + " is larger than 4 MiB");
    }
    return text;
}

std::string ReadDocument(const std::string &path)
{
    if (path == kStandardInput) {
        return ReadBounded(std::cin, "on standard input");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the private document " + path);
    }
    return ReadBounded(file, path);
}

int PrintPublicDocument(const RelayCommandLine &commandLine)
{
    const std::string document = ReadDocument(commandLine.publicDocumentFile);
    const RelayPolicy policy(document);
    const RelaySettings &settings = commandLine.settings;
    // No server runs in this mode, so without a public URL the address and port are taken from the
    // settings as given.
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
    // The port goes alone to standard output and is flushed at once, so a launcher that asked for
    // port 0 can read the chosen port; the readable message goes to standard error.
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    std::fprintf(stderr,
                 "velmora-relay: listening on %s (public document at %s)\n",
                 server.Url().c_str(),
                 server.DocumentUrl().c_str());
    int signal = 0;
    // Blocks until one of the stop signals arrives; returning then leaves the scope, which
    // destroys the server.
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
        // Only std::invalid_argument is reported as a usage error, with the usage text appended.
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
        // A non-empty public document file selects print mode; otherwise the relay serves.
        if (!commandLine.publicDocumentFile.empty()) {
            return PrintPublicDocument(commandLine);
        }
        return Serve(std::move(commandLine));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-relay: %s\n", error.what());
        return 1;
    }
}
