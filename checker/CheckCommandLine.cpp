/*
 * Turns velmora-check's arguments into a CheckCommandLine and writes its help text from the same
 * option table. Each table entry holds an option name, a value label, a help line and a lambda
 * that checks the value and stores it in the command line, so invalid values fail while parsing
 * rather than during the check. ParseCheckCommandLine starts from the build's settings and hands
 * the table to ParseOptions. UsageText lists the same table through UsageEntries and then prints
 * the build's own values, so the help shows the defaults that apply when an option is left out.
 */
#include "checker/CheckCommandLine.h"

#include "checker/TransferVerdict.h"
#include "cli/OptionTable.h"
#include "clients/WebAddress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

// Longer waits are of no use to a check.
constexpr double kMaxTimeoutSeconds = 600;

using CheckOption = CommandOption<CheckCommandLine>;

// Reads a decimal number of seconds and returns it in whole milliseconds. Anything that is not a
// finite number above 0 and no more than kMaxTimeoutSeconds raises std::invalid_argument. For
// example, "2.5" gives 2500 ms.
std::chrono::milliseconds ParseTimeout(std::string_view value)
{
    double seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The end-pointer test rejects trailing text such as "5s", where from_chars would stop early
    // and still succeed. isfinite is needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds)
        || seconds <= 0 || seconds > kMaxTimeoutSeconds) {
        throw std::invalid_argument("--timeout: not a number of seconds above 0 and up to 600: "
                                    + std::string(value));
    }
    // Rounds to the nearest millisecond, with 1 ms as the floor. For example, "0.0004" rounds to 0
    // and becomes 1 ms, so the time-out is never zero.
    return std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000)));
}

// Each lambda gets the command line being filled, a second string it ignores, and the option's
// value. It throws std::invalid_argument on a bad value, and RunCheckProgram reports that as a bad
// command line.
const CheckOption kOptions[]{
        {"--site-root",
         "URL",
         "the publisher's web site root (http or https, ending with /)",
         [](CheckCommandLine &c, std::string_view, std::string_view value) {
             const WebAddress address = ReadWebAddress(value);
             if (!address.valid) {
                 throw std::invalid_argument("--site-root: not an http or https address ("
                                             + address.problem + "): " + std::string(value));
             }
             // The trailing slash is required because ConfigUrl joins the site root and the
             // configuration path by plain concatenation. Without it, a root ".../site" and a path
             // "app.xml" would run together as ".../siteapp.xml".
             if (!value.ends_with('/')) {
                 throw std::invalid_argument(
                         "--site-root: not an http or https address ending with /: "
                         + std::string(value));
             }
             c.settings.deployment.siteRoot = value;
         }},
        {"--config-path",
         "PATH",
         "the configuration document's path below the site root",
         [](CheckCommandLine &c, std::string_view, std::string_view value) {
             // The path is rejected when it is empty or starts with /, for the same concatenation
             // reason: a leading / would double the slash after the root.
             if (value.empty() || value.starts_with('/')) {
                 throw std::invalid_argument(
                         "--config-path: give the path below the site root, without a "
                         "leading /: "
                         + std::string(value));
             }
             c.settings.deployment.configPath = value;
         }},
        {"--keyword",
         "WORD",
         "the keyword of the item search and the keyword link",
         [](CheckCommandLine &c, std::string_view, std::string_view value) {
             if (value.empty()) {
                 throw std::invalid_argument("--keyword: the keyword is empty");
             }
             c.settings.keyword = value;
         }},
        {"--timeout",
         "SECONDS",
         "the longest wait for an answer's next bytes",
         [](CheckCommandLine &c, std::string_view, std::string_view value) {
             // ParseTimeout raises its own --timeout message, so no check is needed here.
             c.settings.deployment.readTimeout = ParseTimeout(value);
         }},
        {"--quiet",
         "",
         "print the failed steps only",
         [](CheckCommandLine &c, std::string_view, std::string_view) {
             c.quiet = true;
         }},
        {"--help",
         "",
         "this text",
         [](CheckCommandLine &c, std::string_view, std::string_view) {
             // This only sets the flag. RunCheckProgram then prints the usage and runs no check,
             // whatever other options were given.
             c.help = true;
         }},
};

} // namespace

CheckCommandLine ParseCheckCommandLine(const std::vector<std::string> &args, CheckSettings defaults)
{
    // The defaults become the starting settings, so any option not given keeps the build's value.
    // quiet and help start false.
    CheckCommandLine commandLine{std::move(defaults)};
    ParseOptions<CheckCommandLine>(kOptions, args, commandLine);
    return commandLine;
}

std::string UsageText(const CheckSettings &defaults)
{
    std::string text =
            "Usage: velmora-check [options]\n\n"
            "Checks a Velmora deployment the way the program uses it: fetches the configuration\n"
            "document, reads the keys and every section, then sends one harmless request per\n"
            "service method, and prints a table of the steps with advice for each failure. The\n"
            "secret is never shown. Exit status: 0 when every step passed, 1 when a step failed,\n"
            "2 for a bad command line.\n\nOptions:\n";
    text += UsageEntries(std::span<const CheckOption>(kOptions));
    const Deployment &deployment = defaults.deployment;
    // The extra authorities line says none when no CA file is set, and names the variable that
    // would set one.
    const std::pair<std::string_view, std::string> values[] = {
            {"site root", deployment.siteRoot},
            {"configuration path", deployment.configPath},
            {"affiliate nick", deployment.affiliateNick},
            {"keyword", defaults.keyword},
            {"time-out", SecondsText(deployment.readTimeout)},
            {"extra authorities",
             deployment.caFile.empty() ? "none (" + std::string(kCaFileVariable) + " is not set)"
                                       : deployment.caFile},
    };
    text += "\nThis build's values:\n";
    for (const auto &[name, value] : values) {
        std::string line = "  " + std::string(name);
        // resize pads a short name with spaces up to kHelpColumn so the values line up. It would
        // also cut a longer name down to that width.
        line.resize(kHelpColumn, ' ');
        text += line + value + "\n";
    }
    return text;
}

} // namespace velmora
