#include "sandbox/CommandLine.h"

#include "sandbox/GatewayMethods.h"
#include "sandbox/WholeNumber.h"

#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

constexpr std::string_view kUsage = R"(Usage: velmora-sandbox [options]

A local stand-in for the marketplace's REST gateway, the publisher's configuration server and the
image host, on 127.0.0.1. Prints the port it listens on as its first line, then serves until it
gets SIGINT or SIGTERM.

Options:
  --port N               port to listen on (default 0: a free port)
  --config-file FILE     serve FILE as the configuration document; @GATEWAY_URL@, @APP_KEY@ and
                         @APP_SECRET@ in it are replaced by the sandbox's own values
  --app-key K            application key (default 12009127)
  --app-secret S         application secret (default: a random one made at each start)
  --hostile-sellers      add sellers whose nicks, locations and titles hold markup and URL syntax
  --latency-ms N         wait N ms before every gateway answer
  --quiet                no log line per request
  --help                 this text

Faults (METHOD is a service method such as taobao.users.get, or "all"):
  --delay METHOD=MS      wait MS ms before answering METHOD
  --http500 METHOD       answer HTTP 500
  --truncate METHOD      close the connection halfway through the announced body
  --not-xml METHOD       answer a body that is not XML
  --error METHOD=CODE    answer <error_response> with CODE
  --overflow METHOD      answer more rows than the program's tables hold
  --child-in-field METHOD  the first field of the answer holds a child element
  --gbk METHOD           answer declared and encoded as GBK
  --malformed-utf8 METHOD  invalid UTF-8 bytes inside the answer's first text
  --answer-size METHOD=BYTES  answer exactly BYTES bytes, streamed
  --config-missing       the configuration document is not found (HTTP 404)
  --config-partial       the configuration document holds only api and the gateway URLs
)";

long long Number(std::string_view text, std::string_view flag)
{
    if (const auto value = WholeNumber(text)) {
        return *value;
    }
    throw std::invalid_argument(std::string(flag) + ": not a number: " + std::string(text));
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

// "METHOD=VALUE" split at the last "=".
std::pair<std::string_view, std::string_view> MethodAndValue(std::string_view text,
                                                             std::string_view flag)
{
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos) {
        throw std::invalid_argument(std::string(flag) + ": expected METHOD=VALUE");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}

using ValueFlag =
        std::function<void(SandboxOptions &, std::string_view value, std::string_view flag)>;

void AddToSet(std::set<std::string> &set, std::string_view value, std::string_view flag)
{
    for (std::string &method : Methods(value, flag)) {
        set.insert(std::move(method));
    }
}

const std::map<std::string, ValueFlag, std::less<>> &ValueFlags()
{
    static const std::map<std::string, ValueFlag, std::less<>> flags{
            {"--port",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 const long long port = Number(v, f);
                 if (port > 65535) {
                     throw std::invalid_argument(std::string(f) + ": out of range");
                 }
                 o.port = static_cast<int>(port);
             }},
            {"--config-file",
             [](SandboxOptions &o, std::string_view v, std::string_view) {
                 o.configDocumentFile = v;
             }},
            {"--app-key",
             [](SandboxOptions &o, std::string_view v, std::string_view) {
                 o.appKey = v;
             }},
            {"--app-secret",
             [](SandboxOptions &o, std::string_view v, std::string_view) {
                 o.appSecret = v;
             }},
            {"--latency-ms",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 o.faults.addedLatency = std::chrono::milliseconds(Number(v, f));
             }},
            {"--delay",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 const auto [method, ms] = MethodAndValue(v, f);
                 for (const std::string &name : Methods(method, f)) {
                     o.faults.delayBeforeAnswer[name] = std::chrono::milliseconds(Number(ms, f));
                 }
             }},
            {"--error",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 const auto [method, code] = MethodAndValue(v, f);
                 const long long number = Number(code, f);
                 if (number > std::numeric_limits<int>::max()) {
                     throw std::invalid_argument(std::string(f) + ": out of range");
                 }
                 for (const std::string &name : Methods(method, f)) {
                     o.faults.errorAnswer[name] = static_cast<int>(number);
                 }
             }},
            {"--answer-size",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 const auto [method, bytes] = MethodAndValue(v, f);
                 for (const std::string &name : Methods(method, f)) {
                     o.faults.answerSize[name] = static_cast<std::size_t>(Number(bytes, f));
                 }
             }},
            {"--http500",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.http500, v, f);
             }},
            {"--truncate",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.truncatedBody, v, f);
             }},
            {"--not-xml",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.notXml, v, f);
             }},
            {"--overflow",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.overflowRows, v, f);
             }},
            {"--child-in-field",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.childInField, v, f);
             }},
            {"--gbk",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.gbkAnswer, v, f);
             }},
            {"--malformed-utf8",
             [](SandboxOptions &o, std::string_view v, std::string_view f) {
                 AddToSet(o.faults.malformedUtf8, v, f);
             }},
    };
    return flags;
}

bool ApplySwitch(CommandLine &line, std::string_view flag)
{
    if (flag == "--help" || flag == "-h") {
        line.help = true;
    } else if (flag == "--hostile-sellers") {
        line.options.hostileSellers = true;
    } else if (flag == "--quiet") {
        line.options.logRequests = false;
    } else if (flag == "--config-missing") {
        line.options.faults.config = SandboxFaults::Config::Missing;
    } else if (flag == "--config-partial") {
        line.options.faults.config = SandboxFaults::Config::Partial;
    } else {
        return false;
    }
    return true;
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
        if (!hasValue && ApplySwitch(line, arg)) {
            continue;
        }
        const auto flag = ValueFlags().find(arg);
        if (flag == ValueFlags().end()) {
            throw std::invalid_argument("unknown option: " + std::string(arg));
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(std::string(arg) + ": missing value");
            }
            value = args[++i];
        }
        flag->second(line.options, value, arg);
    }
    return line;
}

std::string_view UsageText()
{
    return kUsage;
}
