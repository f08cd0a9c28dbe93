/*
 * Turns the relay's argument list into a RelayCommandLine through one option table. Each entry
 * gives a flag, its argument's placeholder, its help line and a setter that writes into the
 * settings or the file names. ParseRelayCommandLine hands the table to the shared option parser
 * and then checks that a document was named. RelayUsageText renders the same table after the
 * introduction, so a new entry is both parsed and listed. Numeric options go through Number, which
 * bounds each value before it is cast to its field's type.
 */
#include "relay/RelayCommandLine.h"

#include "cli/OptionTable.h"
#include "common/DecimalText.h"

#include <array>
#include <stdexcept>

namespace velmora {

namespace {

// The introduction printed above the option list; its two usage lines are the two ways to run:
// serving with --document, or printing a public document with --public-document.
constexpr std::string_view kIntroduction = R"(Usage: velmora-relay --document FILE [options]
       velmora-relay --public-document FILE [--public-url URL]

The publisher's relay: it keeps the application secret of the private configuration document
FILE, serves the public document (no secret; api/signing relay; every gateway address the
relay's) at the document's path, and at /router/rest checks each program's unsigned request
against the private document, signs it and forwards it to the gateway, keeping good answers for a
while. Prints the port it listens on as its first line, then serves until SIGINT or SIGTERM; one
access-log line per request on standard error. /healthz and /metrics (Prometheus) for operators.
)";

// Upper bounds for Number: the largest TCP port, a cap on counts such as rate, burst and queue
// sizes, and one day for timeouts.
constexpr long long kMaxPort = 65535;
constexpr long long kMaxCount = 1000000;
constexpr long long kMaxSeconds = 86400;

using RelayOption = CommandOption<RelayCommandLine>;

// Rejects anything WholeNumber cannot read and anything above max, naming the flag and the text in
// the message; "--port 70000" fails since 70000 > 65535. The bound keeps the later casts to int,
// unsigned and size_t in range.
long long Number(std::string_view text, std::string_view flag, long long max)
{
    const auto value = WholeNumber(text);
    if (!value || *value > max) {
        throw std::invalid_argument(std::string(flag) + ": not a number from 0 to "
                                    + std::to_string(max) + ": " + std::string(text));
    }
    return *value;
}

// Each setter receives the command line, the flag (passed on to Number for its message) and the
// argument's text; flags with no placeholder ignore the text.
const auto kOptions = std::to_array<RelayOption>({
        {"--document",
         "FILE",
         "the private configuration document (with api/app_sec);\n-: standard input",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.documentFile = v;
         }},
        {"--public-document",
         "FILE",
         "print the public document of FILE and end",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.publicDocumentFile = v;
         }},
        {"--address",
         "A",
         "the IPv4 address to listen on (default 127.0.0.1)",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.settings.address = v;
         }},
        {"--port",
         "N",
         "the port to listen on (default 8470; 0: a free one)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.port = static_cast<int>(Number(v, n, kMaxPort));
         }},
        {"--public-url",
         "URL",
         "where programs reach the relay, e.g. https://relay.example.com/\n(default: the "
         "address it listens on)",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.settings.publicUrl = v;
         }},
        {"--document-path",
         "PATH",
         "where the public document is served (default: the build's)",
         [](RelayCommandLine &c, auto, std::string_view v) {
             // Drops one leading slash, so "/docs/relay.xml" and "docs/relay.xml" are stored
             // alike; "//x" keeps one slash.
             c.settings.documentPath = v.starts_with('/') ? v.substr(1) : v;
         }},
        {"--cache-bytes",
         "N",
         "the answer cache's bound in bytes (default 64 MiB)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             // Bounded by 2^40 bytes (1 TiB) instead of kMaxCount, which would allow only about
             // one megabyte.
             c.settings.cacheBytes = static_cast<std::size_t>(Number(v, n, 1LL << 40));
         }},
        {"--cache",
         "redis://HOST:PORT",
         "keep the answer cache in a shared Redis",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.settings.cacheAddress = v;
         }},
        {"--rate",
         "N",
         "requests per second per client address (default 20; 0: no limit)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.rate = static_cast<double>(Number(v, n, kMaxCount));
         }},
        {"--burst",
         "N",
         "requests a client address may send at once (default 100)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.burst = static_cast<double>(Number(v, n, kMaxCount));
         }},
        {"--trusted-proxy",
         "ADDR",
         "a web server in front whose X-Forwarded-For names the client\n(repeatable)",
         [](RelayCommandLine &c, auto, std::string_view v) {
             // Each use appends one more address, which is what lets the flag be repeated.
             c.settings.trustedProxies.emplace_back(v);
         }},
        {"--max-connections",
         "N",
         "open connections at most (default 1024)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.maxConnections = static_cast<unsigned>(Number(v, n, kMaxCount));
         }},
        {"--max-waiting",
         "N",
         "gateway calls queued at most (default 256)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.maxWaiting = static_cast<std::size_t>(Number(v, n, kMaxCount));
         }},
        {"--client-timeout",
         "SECONDS",
         "how long a client may stay silent (default 10)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             c.settings.clientTimeout = std::chrono::seconds(Number(v, n, kMaxSeconds));
         }},
        {"--gateway-timeout",
         "MS",
         "the longest wait for the gateway's next bytes (default 3000;\nthe whole answer: four "
         "times that)",
         [](RelayCommandLine &c, auto n, std::string_view v) {
             // Bounded by one day in milliseconds, 86,400,000, the same span --client-timeout
             // allows in seconds.
             c.settings.gatewayTimeout =
                     std::chrono::milliseconds(Number(v, n, kMaxSeconds * 1000));
         }},
        {"--gateway",
         "URL",
         "the gateway of the sections that name none (default: the build's)",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.settings.defaultGateway = v;
         }},
        {"--ca-file",
         "FILE",
         "extra certificate authorities for the gateway's https",
         [](RelayCommandLine &c, auto, std::string_view v) {
             c.settings.caFile = v;
         }},
        {"--quiet",
         {},
         "no access log",
         [](RelayCommandLine &c, auto, auto) {
             c.settings.accessLog = false;
         }},
        {"--help",
         {},
         "show this text",
         [](RelayCommandLine &c, auto, auto) {
             c.help = true;
         }},
});

} // namespace

RelayCommandLine ParseRelayCommandLine(const std::vector<std::string> &args)
{
    RelayCommandLine commandLine;
    ParseOptions<RelayCommandLine>(kOptions, args, commandLine);
    // --help alone is enough; otherwise one of the two documents must be named, since without
    // either there is nothing to serve or print.
    if (!commandLine.help && commandLine.documentFile.empty()
        && commandLine.publicDocumentFile.empty()) {
        throw std::invalid_argument("--document FILE is needed");
    }
    return commandLine;
}

std::string_view RelayUsageText()
{
    // Built on the first call and kept in a function-local static, so the returned view stays
    // valid for the rest of the program.
    static const std::string text =
            std::string(kIntroduction) + "\nOptions:\n" + UsageEntries<RelayCommandLine>(kOptions);
    return text;
}

} // namespace velmora
