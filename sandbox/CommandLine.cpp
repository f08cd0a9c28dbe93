#include "sandbox/CommandLine.h"

#include "clients/DecimalText.h"
#include "sandbox/GatewayMethods.h"

#include <limits>
#include <stdexcept>
#include <utility>
#include <variant>

namespace velmora {

namespace {

constexpr std::string_view kIntroduction = R"(Usage: velmora-sandbox [options]

A local stand-in for the marketplace's REST gateway, the publisher's configuration server and the
image host, on 127.0.0.1. Prints the port it listens on as its first line, then serves until it
gets SIGINT or SIGTERM.
)";

constexpr std::size_t kHelpColumn = 25;
constexpr long long kMaxPort = 65535;
// Longer waits are of no use, and a wait near the clock's range would overflow its deadline.
constexpr std::chrono::milliseconds kMaxWait = std::chrono::hours(24);

struct HelpRequest
{};

// A switch that sets an option to a fixed value.
struct OptionSwitch
{
    bool SandboxOptions::*member;
    bool value;
};

using MethodSet = std::set<std::string> SandboxFaults::*;
template <class T>
using MethodValues = std::map<std::string, T> SandboxFaults::*;

// What a flag sets. A HelpRequest, an OptionSwitch and a configuration fault take no value.
using FlagTarget = std::variant<HelpRequest,
                                OptionSwitch,
                                SandboxFaults::Config,
                                int SandboxOptions::*, // the port
                                std::string SandboxOptions::*,
                                std::chrono::milliseconds SandboxFaults::*,
                                MethodSet,
                                MethodValues<std::chrono::milliseconds>,
                                MethodValues<int>,
                                MethodValues<std::size_t>>;

enum class FlagGroup {
    Option,
    Fault,
};

struct Flag
{
    std::string_view name;
    std::string_view argument; // how the usage names its value; empty for a switch
    FlagGroup group;
    std::string_view help; // "\n" continues on an indented line
    FlagTarget target;
};

using F = SandboxFaults;
using O = SandboxOptions;
constexpr FlagGroup kOption = FlagGroup::Option;
constexpr FlagGroup kFault = FlagGroup::Fault;

const Flag kFlags[]{
        {"--port", "N", kOption, "port to listen on (default 0: a free port)", &O::port},
        {"--config-file",
         "FILE",
         kOption,
         "serve FILE as the configuration document; @GATEWAY_URL@, @APP_KEY@ and\n"
         "@APP_SECRET@ in it are replaced by the sandbox's own values",
         &O::configDocumentFile},
        {"--app-key", "K", kOption, "application key (default 12009127)", &O::appKey},
        {"--app-secret",
         "S",
         kOption,
         "application secret (default: a random one made at each start)",
         &O::appSecret},
        {"--hostile-sellers",
         "",
         kOption,
         "add sellers whose nicks, locations and titles hold markup and URL syntax",
         OptionSwitch{&O::hostileSellers, true}},
        {"--latency-ms", "N", kOption, "wait N ms before every gateway answer", &F::addedLatency},
        {"--every-answer-latency-ms",
         "N",
         kOption,
         "wait N ms before every answer: gateway, configuration document,\n"
         "pictures, badges and pages (a shopper far from the servers)",
         &F::everyAnswerLatency},
        {"--quiet", "", kOption, "no log line per request", OptionSwitch{&O::logRequests, false}},
        {"--help", "", kOption, "this text", HelpRequest{}},
        {"--delay",
         "METHOD=MS",
         kFault,
         "wait MS ms before answering METHOD",
         &F::delayBeforeAnswer},
        {"--http500", "METHOD", kFault, "answer HTTP 500", &F::http500},
        {"--truncate",
         "METHOD",
         kFault,
         "close the connection halfway through the announced body",
         &F::truncatedBody},
        {"--not-xml", "METHOD", kFault, "answer a body that is not XML", &F::notXml},
        {"--error", "METHOD=CODE", kFault, "answer <error_response> with CODE", &F::errorAnswer},
        {"--overflow",
         "METHOD",
         kFault,
         "answer more rows than the program's tables hold",
         &F::overflowRows},
        {"--child-in-field",
         "METHOD",
         kFault,
         "the first field of the answer holds a child element",
         &F::childInField},
        {"--gbk", "METHOD", kFault, "answer declared and encoded as GBK", &F::gbkAnswer},
        {"--malformed-utf8",
         "METHOD",
         kFault,
         "invalid UTF-8 bytes inside the answer's first text",
         &F::malformedUtf8},
        {"--answer-size",
         "METHOD=BYTES",
         kFault,
         "answer exactly BYTES bytes, streamed",
         &F::answerSize},
        {"--config-missing",
         "",
         kFault,
         "the configuration document is not found (HTTP 404)",
         F::Config::Missing},
        {"--config-partial",
         "",
         kFault,
         "the configuration document holds only api and the gateway URLs",
         F::Config::Partial},
};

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
    if constexpr (std::is_same_v<T, std::chrono::milliseconds>) {
        return std::chrono::milliseconds(Number(text, flag, kMaxWait.count()));
    } else {
        constexpr long long kLimit =
                std::cmp_less(std::numeric_limits<T>::max(), std::numeric_limits<long long>::max())
                ? static_cast<long long>(std::numeric_limits<T>::max())
                : std::numeric_limits<long long>::max();
        return static_cast<T>(Number(text, flag, kLimit));
    }
}

std::vector<std::string> Methods(std::string_view name, std::string_view flag)
{
    std::vector<std::string> methods;
    for (const GatewayMethod &method : GatewayMethods()) {
        if (name == "all" || name == method.name) {
            methods.emplace_back(method.name);
        }
    }
    if (methods.empty()) {
        throw std::invalid_argument(std::string(flag) + ": unknown method: " + std::string(name));
    }
    return methods;
}

// Sets what one flag names, from its value (empty for a switch).
class ApplyFlag
{
public:
    ApplyFlag(CommandLine &line, std::string_view flag, std::string_view value)
        : m_line(line)
        , m_flag(flag)
        , m_value(value)
    {}

    void operator()(HelpRequest) const { m_line.help = true; }

    void operator()(OptionSwitch option) const { m_line.options.*option.member = option.value; }

    void operator()(SandboxFaults::Config config) const { m_line.options.faults.config = config; }

    void operator()(int SandboxOptions::*port) const
    {
        m_line.options.*port = static_cast<int>(Number(m_value, m_flag, kMaxPort));
    }

    void operator()(std::string SandboxOptions::*text) const { m_line.options.*text = m_value; }

    void operator()(std::chrono::milliseconds SandboxFaults::*wait) const
    {
        m_line.options.faults.*wait = ParseValue<std::chrono::milliseconds>(m_value, m_flag);
    }

    void operator()(MethodSet set) const
    {
        for (std::string &method : Methods(m_value, m_flag)) {
            (m_line.options.faults.*set).insert(std::move(method));
        }
    }

    // "METHOD=VALUE", split at the last "=".
    template <class T>
    void operator()(MethodValues<T> values) const
    {
        const auto equals = m_value.rfind('=');
        if (equals == std::string_view::npos) {
            throw std::invalid_argument(std::string(m_flag) + ": expected METHOD=VALUE");
        }
        const T value = ParseValue<T>(m_value.substr(equals + 1), m_flag);
        for (const std::string &method : Methods(m_value.substr(0, equals), m_flag)) {
            (m_line.options.faults.*values)[method] = value;
        }
    }

private:
    CommandLine &m_line;
    std::string_view m_flag;
    std::string_view m_value;
};

const Flag *FindFlag(std::string_view name)
{
    if (name == "-h") {
        name = "--help";
    }
    for (const Flag &flag : kFlags) {
        if (flag.name == name) {
            return &flag;
        }
    }
    return nullptr;
}

std::string FlagLines(FlagGroup group)
{
    std::string lines;
    for (const Flag &flag : kFlags) {
        if (flag.group != group) {
            continue;
        }
        std::string head = "  " + std::string(flag.name);
        if (!flag.argument.empty()) {
            head += " " + std::string(flag.argument);
        }
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        std::string help(flag.help);
        for (auto at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
            help.insert(at + 1, kHelpColumn, ' ');
        }
        lines += head + help + "\n";
    }
    return lines;
}

std::string MakeUsage()
{
    return std::string(kIntroduction) + "\nOptions:\n" + FlagLines(FlagGroup::Option)
            + "\nFaults (METHOD is a service method such as taobao.users.get, or \"all\"):\n"
            + FlagLines(FlagGroup::Fault);
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &args)
{
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        if (const auto equals = arg.find('=');
            arg.starts_with("--") && equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasValue = true;
        }
        const Flag *flag = FindFlag(arg);
        if (!flag) {
            throw std::invalid_argument("unknown option: " + std::string(arg));
        }
        const bool takesValue = !flag->argument.empty();
        if (hasValue && !takesValue) {
            throw std::invalid_argument(std::string(arg) + ": takes no value");
        }
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(std::string(arg) + ": missing value");
            }
            value = args[++i];
        }
        std::visit(ApplyFlag(line, arg, value), flag->target);
    }
    return line;
}

std::string_view UsageText()
{
    static const std::string usage = MakeUsage();
    return usage;
}

} // namespace velmora
