/*
 * Parses velmora-sandbox's arguments into a CommandLine from two tables, ordinary options and
 * fault flags. Each entry pairs a flag, its value name and help text with a lambda that stores the
 * value into options or options.faults. ParseOptions walks both tables as one list; fault flags
 * expand METHOD or "all" into method names of both dialects and record the explicitly named ones.
 * Once every argument is read, CheckMethodsAgainstDialect refuses named methods foreign to the
 * chosen dialect and prunes the rest, and https and ca-file are checked to come together. The
 * usage text is built from the same two tables.
 */
#include "sandbox/CommandLine.h"

#include "cli/OptionTable.h"
#include "common/DecimalText.h"
#include "sandbox/GatewayMethods.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace velmora {

namespace {

constexpr std::string_view kIntroduction = R"(Usage: velmora-sandbox [options]

A local stand-in for the marketplace's REST gateway, the publisher's configuration server and the
image host, on 127.0.0.1. Prints the port it listens on as its first line, then serves until it
gets SIGINT or SIGTERM.
)";

// Port values above this are refused; 0 passes and is kept as given.
constexpr long long kMaxPort = 65535;
// Longer waits are of no use, and a wait near the clock's range would overflow its deadline.
constexpr std::chrono::milliseconds kMaxWait = std::chrono::hours(24);

using MethodSet = std::set<std::string> SandboxFaults::*;
template <class T>
using MethodValues = std::map<std::string, T> SandboxFaults::*;
using SandboxOption = CommandOption<CommandLine>;

// Refuses text that WholeNumber cannot read or a value above max, naming the flag in the message:
// "--port" with "70000" gives "--port: out of range".
long long Number(std::string_view text, std::string_view flag, long long max)
{
    const auto value = WholeNumber(text);
    if (!value) {
        throw std::invalid_argument(std::string(flag) + ": not a number: " + std::string(text));
    }
    if (*value > max) {
        throw std::invalid_argument(std::string(flag) + ": out of range");
    }
    return *value;
}

template <class T>
T ParseValue(std::string_view text, std::string_view flag)
{
    // Waits are bounded by kMaxWait, so the largest accepted value is 86400000 ms.
    if constexpr (std::is_same_v<T, std::chrono::milliseconds>) {
        return std::chrono::milliseconds(Number(text, flag, kMaxWait.count()));
    } else {
        // The bound is T's maximum when that is below long long's, else long long's, so the cast
        // below never gets a value T cannot hold; cmp_less compares across signedness. For int the
        // bound is 2147483647; for unsigned long long it is long long's maximum.
        constexpr long long kLimit =
                std::cmp_less(std::numeric_limits<T>::max(), std::numeric_limits<long long>::max())
                ? static_cast<long long>(std::numeric_limits<T>::max())
                : std::numeric_limits<long long>::max();
        return static_cast<T>(Number(text, flag, kLimit));
    }
}

// The methods of either dialect, since --dialect may come after the fault flags; the methods of
// the other dialect are dropped once every argument is read.
std::vector<std::string> Methods(CommandLine &line, std::string_view name, std::string_view flag)
{
    std::vector<std::string> methods;
    for (const Dialect dialect : {Dialect::Of2010, Dialect::Today}) {
        // Both dialects are searched because --dialect may still come later; a method both
        // dialects list is added once.
        for (const GatewayMethod &method : GatewayMethods(dialect)) {
            if ((name == "all" || name == method.name)
                && std::ranges::find(methods, method.name) == methods.end()) {
                methods.emplace_back(method.name);
            }
        }
    }
    // A name no dialect knows is refused at once; whether it fits the chosen dialect is checked
    // only after parsing.
    if (methods.empty()) {
        throw std::invalid_argument(std::string(flag) + ": unknown method: " + std::string(name));
    }
    // "all" is not recorded, as its expansion is pruned rather than refused.
    if (name != "all") {
        line.namedMethods.emplace_back(flag, name);
    }
    return methods;
}

template <class Container>
void KeepMethodsOf(Dialect dialect, Container &byMethod)
{
    // Serves both sets, whose entries are method names, and maps, whose entries are pairs keyed by
    // method name; every entry whose method the dialect lacks is erased.
    std::erase_if(byMethod, [dialect](const auto &entry) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, std::string>) {
            return !FindGatewayMethod(entry, dialect);
        } else {
            return !FindGatewayMethod(entry.first, dialect);
        }
    });
}

// Faults for the methods of the dialect alone; a flag that named another dialect's method is
// refused.
void CheckMethodsAgainstDialect(CommandLine &line)
{
    const Dialect dialect = line.options.dialect;
    // Each explicitly named method must belong to the final dialect; otherwise the message names
    // flag, method and dialect, such as "--http500: METHOD is no method of the today dialect".
    for (const auto &[flag, method] : line.namedMethods) {
        if (!FindGatewayMethod(method, dialect)) {
            std::string message = flag;
            message.append(": ").append(method).append(" is no method of the ");
            message.append(DialectName(dialect)).append(" dialect");
            throw std::invalid_argument(message);
        }
    }
    // What remains foreign came from "all" and is dropped silently. Every per-method container of
    // SandboxFaults must be listed here, or it keeps the other dialect's methods.
    SandboxFaults &faults = line.options.faults;
    KeepMethodsOf(dialect, faults.delayBeforeAnswer);
    KeepMethodsOf(dialect, faults.http500);
    KeepMethodsOf(dialect, faults.truncatedBody);
    KeepMethodsOf(dialect, faults.notXml);
    KeepMethodsOf(dialect, faults.errorAnswer);
    KeepMethodsOf(dialect, faults.overflowRows);
    KeepMethodsOf(dialect, faults.childInField);
    KeepMethodsOf(dialect, faults.gbkAnswer);
    KeepMethodsOf(dialect, faults.answerSize);
    KeepMethodsOf(dialect, faults.malformedUtf8);
    KeepMethodsOf(dialect, faults.hugeFields);
    KeepMethodsOf(dialect, faults.longLinks);
}

// What an option sets, each made from the setting it sets.

auto Help()
{
    // Only sets the flag; ParseCommandLine returns on it before any cross-check.
    return [](CommandLine &line, std::string_view, std::string_view) {
        line.help = true;
    };
}

auto Switch(bool SandboxOptions::*member, bool value)
{
    // The value is fixed by the table, not read from the argument; --quiet uses this to store
    // false.
    return [member, value](CommandLine &line, std::string_view, std::string_view) {
        line.options.*member = value;
    };
}

auto Port(int SandboxOptions::*member)
{
    return [member](CommandLine &line, std::string_view flag, std::string_view value) {
        // Number has already bounded the value by kMaxPort, so the cast to int cannot overflow.
        line.options.*member = static_cast<int>(Number(value, flag, kMaxPort));
    };
}

auto Text(std::string SandboxOptions::*member)
{
    return [member](CommandLine &line, std::string_view, std::string_view value) {
        line.options.*member = value;
    };
}

auto Wait(std::chrono::milliseconds SandboxFaults::*member)
{
    return [member](CommandLine &line, std::string_view flag, std::string_view value) {
        line.options.faults.*member = ParseValue<std::chrono::milliseconds>(value, flag);
    };
}

auto DialectOption()
{
    return [](CommandLine &line, std::string_view flag, std::string_view value) {
        // Only the exact names "2010" and "today" are accepted.
        const std::optional<Dialect> dialect = DialectNamed(value);
        if (!dialect) {
            throw std::invalid_argument(
                    std::string(flag) + ": unknown dialect (2010 or today): " + std::string(value));
        }
        line.options.dialect = *dialect;
    };
}

auto ConfigFault(SandboxFaults::Config config)
{
    return [config](CommandLine &line, std::string_view, std::string_view) {
        // Each config fault overwrites the one field, so of --config-missing and --config-partial
        // the later flag wins.
        line.options.faults.config = config;
    };
}

// METHOD, or "all".
auto ForMethods(MethodSet member)
{
    return [member](CommandLine &line, std::string_view flag, std::string_view value) {
        // Inserting into a set, so the same method named by repeated flags or by "all" is kept
        // once.
        for (std::string &method : Methods(line, value, flag)) {
            (line.options.faults.*member).insert(std::move(method));
        }
    };
}

// METHOD=VALUE, split at the last "=".
template <class T>
auto ForMethodsWithValue(MethodValues<T> member)
{
    return [member](CommandLine &line, std::string_view flag, std::string_view text) {
        // Split at the last "=", so everything before it is the method part. The value is parsed
        // before the methods, so a bad value is reported first; "all=250" with --delay gives every
        // method 250 ms, and a later flag overrides an earlier value for the same method.
        const auto equals = text.rfind('=');
        if (equals == std::string_view::npos) {
            throw std::invalid_argument(std::string(flag) + ": expected METHOD=VALUE");
        }
        const T value = ParseValue<T>(text.substr(equals + 1), flag);
        for (const std::string &method : Methods(line, text.substr(0, equals), flag)) {
            (line.options.faults.*member)[method] = value;
        }
    };
}

using F = SandboxFaults;
using O = SandboxOptions;

// Ordinary options, in the order the help text lists them.
const SandboxOption kOptions[]{
        {"--port", "N", "port to listen on (default 0: a free port)", Port(&O::port)},
        {"--dialect",
         "NAME",
         "the gateway's methods: 2010 (the default: the six methods of 2010, XML\n"
         "answers) or today (today's affiliate methods, XML or JSON answers, and the\n"
         "configuration document for them)",
         DialectOption()},
        {"--config-file",
         "FILE",
         "serve FILE as the configuration document; @GATEWAY_URL@, @APP_KEY@,\n"
         "@APP_SECRET@, @PID@ and @SEARCH_PAGE@ in it are replaced by the sandbox's\n"
         "own values",
         Text(&O::configDocumentFile)},
        {"--app-key", "K", "application key (default 12009127)", Text(&O::appKey)},
        {"--app-secret",
         "S",
         "application secret (default: a random one made at each start)",
         Text(&O::appSecret)},
        {"--https",
         "",
         "serve https, with a certificate for 127.0.0.1 and localhost from an\n"
         "authority made at start; needs --ca-file",
         Switch(&O::https, true)},
        {"--ca-file",
         "FILE",
         "with --https: write the authority's certificate (PEM) to FILE before\n"
         "the port is printed; a client that adds it to its trust trusts this run",
         Text(&O::caFile)},
        {"--hostile-sellers",
         "",
         "add sellers whose nicks, locations and titles hold markup and URL syntax",
         Switch(&O::hostileSellers, true)},
        {"--latency-ms", "N", "wait N ms before every gateway answer", Wait(&F::addedLatency)},
        {"--every-answer-latency-ms",
         "N",
         "wait N ms before every answer: gateway, configuration document,\n"
         "pictures, badges and pages (a shopper far from the servers)",
         Wait(&F::everyAnswerLatency)},
        {"--connection-latency-ms",
         "N",
         "wait N ms on every new connection before reading its first request (as the\n"
         "handshakes over a long path cost); kept connections do not wait",
         Wait(&F::connectionLatency)},
        {"--quiet", "", "no log line per request", Switch(&O::logRequests, false)},
        {"--help", "", "this text", Help()},
};

// Per-method fault flags plus the two whole-document config faults.
const SandboxOption kFaults[]{
        {"--delay",
         "METHOD=MS",
         "wait MS ms before answering METHOD",
         ForMethodsWithValue(&F::delayBeforeAnswer)},
        {"--http500", "METHOD", "answer HTTP 500", ForMethods(&F::http500)},
        {"--truncate",
         "METHOD",
         "close the connection halfway through the announced body",
         ForMethods(&F::truncatedBody)},
        {"--not-xml",
         "METHOD",
         "answer a body that is neither XML nor JSON",
         ForMethods(&F::notXml)},
        {"--error",
         "METHOD=CODE",
         "answer <error_response> with CODE",
         ForMethodsWithValue(&F::errorAnswer)},
        {"--overflow",
         "METHOD",
         "answer more rows than the program's tables hold",
         ForMethods(&F::overflowRows)},
        {"--child-in-field",
         "METHOD",
         "the first field of the answer holds a child element",
         ForMethods(&F::childInField)},
        {"--gbk",
         "METHOD",
         "answer declared and encoded as GBK (XML answers only)",
         ForMethods(&F::gbkAnswer)},
        {"--malformed-utf8",
         "METHOD",
         "invalid UTF-8 bytes inside the answer's first text",
         ForMethods(&F::malformedUtf8)},
        {"--huge-fields",
         "METHOD",
         "the titles, nicks and locations of the answer hold 8,000,000 '\"' in all",
         ForMethods(&F::hugeFields)},
        {"--long-links",
         "METHOD",
         "the answer's first 4 items alone, each item link 2,090,000 characters long",
         ForMethods(&F::longLinks)},
        {"--answer-size",
         "METHOD=BYTES",
         "answer exactly BYTES bytes, streamed",
         ForMethodsWithValue(&F::answerSize)},
        {"--config-missing",
         "",
         "the configuration document is not found (HTTP 404)",
         ConfigFault(F::Config::Missing)},
        {"--config-partial",
         "",
         "the configuration document holds only api and the gateway URLs",
         ConfigFault(F::Config::Partial)},
};

const std::vector<SandboxOption> &AllOptions()
{
    // The two tables are joined once into a static list, so ParseOptions accepts any flag from
    // either.
    static const std::vector<SandboxOption> all = [] {
        std::vector<SandboxOption> options(std::begin(kOptions), std::end(kOptions));
        options.insert(options.end(), std::begin(kFaults), std::end(kFaults));
        return options;
    }();
    return all;
}

std::string MakeUsage()
{
    // Built from the same tables the parser uses, so the help text lists exactly the accepted
    // flags.
    return std::string(kIntroduction) + "\nOptions:\n"
            + UsageEntries(std::span<const SandboxOption>(kOptions))
            + "\nFaults (METHOD is a service method of the dialect such as taobao.users.get, or\n"
              "\"all\"):\n"
            + UsageEntries(std::span<const SandboxOption>(kFaults));
}

} // namespace

// Order matters: all arguments are read first, because the dialect check needs the final --dialect
// value.
CommandLine ParseCommandLine(const std::vector<std::string> &args)
{
    CommandLine line;
    ParseOptions<CommandLine>(AllOptions(), args, line);
    // With help requested, the dialect and https checks are skipped; errors ParseOptions raises
    // still propagate.
    if (line.help) {
        return line;
    }
    CheckMethodsAgainstDialect(line);
    // Serving https, the sandbox is trusted only through the file; without https, a file would
    // let a launcher believe it gets https.
    if (line.options.https && line.options.caFile.empty()) {
        throw std::invalid_argument("--https: needs --ca-file FILE");
    }
    if (!line.options.https && !line.options.caFile.empty()) {
        throw std::invalid_argument("--ca-file: only with --https");
    }
    return line;
}

std::string_view UsageText()
{
    // Built on first call and kept for the program's life.
    static const std::string usage = MakeUsage();
    return usage;
}

} // namespace velmora
