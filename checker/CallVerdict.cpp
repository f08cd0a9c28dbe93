/*
 * Turns the outcome of one marketplace call into a Verdict: whether it passed, a short label, and
 * advice naming the document elements to change. CallVerdict dispatches on the call's status.
 * Gateway errors go through ErrorAdvice, which matches the error code against a fixed set. For
 * missing or refused parameters, ErrorAdvice reads the names from the error text with
 * NamedParameters and looks each one up in the RequestVocabulary, to tell a renamed, empty or
 * unknown parameter apart. Retired methods are checked separately and their advice appended, so a
 * method refused for another reason is still named.
 */
#include "checker/CallVerdict.h"

#include "checker/TransferVerdict.h"
#include "common/CompilerWarnings.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace velmora {

namespace {

// The marketplace's error codes that the advice tells apart.
namespace Code {
// These codes are compared as whole strings against CallOutcome::code, so a code must match
// exactly.
constexpr const char *kMissingMethod = "21";
constexpr const char *kInvalidMethod = "22";
constexpr const char *kInvalidSignature = "25";
constexpr const char *kMissingAppKey = "28";
constexpr const char *kInvalidAppKey = "29";
constexpr const char *kInvalidTimestamp = "31";
constexpr const char *kInsufficientPermissions = "11";
constexpr const char *kMissingArguments = "40";
constexpr const char *kInvalidArguments = "41";
} // namespace Code

// Accepts letters, digits, '_' and '.'. A dotted name passes, while a phrase with spaces after the
// colon is dropped.
bool IsParameterName(std::string_view text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs are trimmed. An empty or all-blank text gives an empty view, which
    // IsParameterName rejects.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> NamesAfterColon(std::string_view text)
{
    std::vector<std::string> names;
    // The last colon is used: "x:a:b" yields only "b". A text without a colon names nothing.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return names;
    }
    std::string_view rest = text.substr(colon + 1);
    while (!rest.empty()) {
        // Each piece up to the next comma is trimmed and kept only if it is a parameter name.
        // "Missing Required Arguments:cid, keyword" gives cid and keyword, and the empty piece
        // between ",," is skipped.
        const auto comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        if (IsParameterName(name)) {
            names.emplace_back(name);
        }
        // After the last piece, `comma` is npos, `rest` becomes empty and the loop ends.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return names;
}

// The route of a parameter every request has; an empty one when the vocabulary lacks it.
ParameterRoute RouteOf(const RequestVocabulary &vocabulary, std::string_view gatewayName)
{
    // A parameter absent from the vocabulary is routed under its gateway name as both names, with
    // empty elements and value. Callers comparing sentName with gatewayName therefore never see it
    // as renamed.
    const ParameterRoute *route = vocabulary.Find(gatewayName);
    const std::string name(gatewayName);
    return route ? *route : ParameterRoute{name, name, {}, {}, {}, true};
}

// GCC 12 at -O3 takes this std::string concatenation for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

VELMORA_GCC_RESTORE

// What to do when the parameter the gateway sees as `name` comes out renamed.
std::string RenamedAdvice(const ParameterRoute &route)
{
    return route.nameElement + " sends " + route.gatewayName + " under the name "
            + Quoted(route.sentName) + ", which the gateway does not take: set it to "
            + Quoted(route.gatewayName) + " (or leave it empty for the built-in name)";
}

std::string MissingParameterAdvice(const RequestVocabulary &vocabulary, const std::string &name)
{
    // The checks run in order: unknown to the vocabulary, then sent under another name, then sent
    // without a value; only after all three is the gateway URL doubted.
    const ParameterRoute *route = vocabulary.Find(name);
    if (!route) {
        return "the gateway misses " + Quoted(name) + ", which the program does not send with "
                + vocabulary.method + ": is the gateway of another version than the program?";
    }
    if (route->sentName != name) {
        return RenamedAdvice(*route);
    }
    // A timestamp with an empty value is not reported as lacking one; it falls through to the last
    // case.
    if (route->value.empty() && route->gatewayName != "timestamp") {
        // An empty valueElement gives advice that names no element to fill.
        const std::string where =
                route->valueElement.empty() ? "" : ": put a value into " + route->valueElement;
        return "the gateway misses a value for " + Quoted(name) + where;
    }
    return "the gateway misses " + Quoted(name) + " although it was sent under that name ("
            + route->nameElement + "): is " + vocabulary.gatewayUrl + " the marketplace's gateway?";
}

std::string InvalidParameterAdvice(const RequestVocabulary &vocabulary, const std::string &name)
{
    const ParameterRoute *route = vocabulary.Find(name);
    if (!route) {
        return "the gateway refuses " + Quoted(name) + ", which the program does not send with "
                + vocabulary.method;
    }
    std::string advice = "the gateway refuses the value of " + Quoted(route->sentName);
    // For "fields", the value is a list of answer names, so the advice points at correcting those
    // names rather than quoting the value.
    if (route->gatewayName == "fields") {
        return advice + " (the answer names asked for): correct the names in " + route->valueElement
                + " to the gateway's field names";
    }
    if (!route->value.empty()) {
        advice += ", " + Quoted(route->value);
    }
    if (!route->valueElement.empty()) {
        return advice + ": correct " + route->valueElement;
    }
    return advice;
}

// Advice for each parameter the error names, or `unnamed` when it names none.
std::vector<std::string> ParameterAdvice(const CallOutcome &outcome,
                                         const RequestVocabulary &vocabulary,
                                         bool missing,
                                         std::string unnamed)
{
    std::vector<std::string> advice;
    // One line of advice is produced per named parameter; `missing` chooses which lookup explains
    // it.
    for (const std::string &name : NamedParameters(outcome)) {
        advice.push_back(missing ? MissingParameterAdvice(vocabulary, name)
                                 : InvalidParameterAdvice(vocabulary, name));
    }
    // When the error text names no parameter, the caller's general advice stands alone, so the
    // list is never empty.
    if (advice.empty()) {
        advice.push_back(std::move(unnamed));
    }
    return advice;
}

// Advice for a parameter of the request's frame (method, app_key) that the gateway misses:
// renamed by the document, sent empty, or sent under a name this gateway does not use.
std::string FrameAdvice(const RequestVocabulary &vocabulary,
                        std::string_view gatewayName,
                        const std::string &whenEmpty)
{
    // Renaming is checked before emptiness. A parameter sent under another name is reported as
    // renamed even when its value is empty.
    const ParameterRoute route = RouteOf(vocabulary, gatewayName);
    if (route.sentName != gatewayName) {
        return RenamedAdvice(route);
    }
    if (route.value.empty()) {
        return whenEmpty;
    }
    // Reached only when the name matches and a value was sent; the advice then suggests that this
    // gateway uses another name.
    return "the gateway finds no " + std::string(gatewayName) + " although " + route.nameElement
            + " sends it as " + Quoted(route.sentName)
            + ": if this gateway calls it otherwise, put that name there";
}

std::vector<std::string> SignatureAdvice(const RequestVocabulary &vocabulary)
{
    // The first line always blames the key and secret pair, quoting the app_key value the request
    // carried. Lines for a renamed sign or app_key follow it.
    std::vector<std::string> advice{
            "the gateway refuses the signature: the key and the secret do not belong together; put "
            "the secret of application key "
            + Quoted(RouteOf(vocabulary, "app_key").value)
            + " into api/app_sec (or that secret's key into api/app_key)"};
    // Each of sign and app_key that goes out under another name adds its own line.
    for (const std::string_view name : {"sign", "app_key"}) {
        const ParameterRoute route = RouteOf(vocabulary, name);
        if (route.sentName != name) {
            advice.push_back(RenamedAdvice(route));
        }
    }
    return advice;
}

// Today's methods for the sections whose methods of 2010 the marketplace has retired; the
// sections without one are switched off.
struct Successor
{
    std::string_view section;
    std::string_view method;
};

// The methods of 2010 that the marketplace has retired.
constexpr std::string_view kRetiredMethods[] = {
        "taobao.taobaoke.items.get",
        "taobao.users.get",
        "taobao.shop.get",
        "taobao.taobaoke.shops.convert",
        "taobao.taobaoke.listurl.get",
};

// Looked up by section name. A section not listed here gets advice to switch the section off or to
// name another method.
constexpr Successor kSuccessors[] = {
        {"TaobaokeItem", "taobao.tbk.dg.material.optional"},
        {"TaobaokeShop", "taobao.tbk.dg.general.link.convert"},
};

constexpr std::string_view kTodaysTemplate =
        "data/publisher/config-today.xml (installed as share/velmora/config-today.xml)";

// What to change for a method the section may no longer call.
std::string ReplacementAdvice(const RequestVocabulary &vocabulary)
{
    std::string advice;
    // The &Successor::section projection makes the search compare sections only.
    const auto successor = std::ranges::find(kSuccessors, vocabulary.section, &Successor::section);
    // If the document already names the successor, the same method is not suggested again; the
    // switch or the general advice applies instead.
    if (successor != std::end(kSuccessors) && successor->method != vocabulary.method) {
        advice = "name today's method " + Quoted(successor->method) + " in "
                + vocabulary.methodElement + ", with today's names in " + vocabulary.section
                + "/name, back and xmlname";
    } else if (!vocabulary.switchElement.empty()) {
        advice = "set " + vocabulary.switchElement + " to \"no\", and the program does without it";
    } else {
        advice = "name a method the application may call in " + vocabulary.methodElement;
    }
    // Every branch ends by pointing at the template for today's methods.
    return advice + "; " + std::string(kTodaysTemplate)
            + " shows a whole document for today's methods";
}

// A method the gateway does not let the application call: retired, or outside the application's
// permissions. No wait mends it; the document must name another method or switch the section off.
std::vector<std::string> PermissionAdvice(const CallOutcome &outcome,
                                          const RequestVocabulary &vocabulary)
{
    // sub_code, when present, is shown in parentheses after the method name.
    return {"the gateway does not let this application call " + Quoted(vocabulary.method)
            + (outcome.sub_code.empty() ? "" : " (" + outcome.sub_code + ")")
            + ": the marketplace has retired the method or keeps it from this application, and "
              "no wait mends that; "
            + ReplacementAdvice(vocabulary)};
}

std::vector<std::string> ErrorAdvice(const CallOutcome &outcome,
                                     const RequestVocabulary &vocabulary)
{
    // Codes are checked in a fixed order. The exact codes for signature, method, app key and time
    // come before the permission test, so an isv.permission sub-code on one of those codes gets
    // that code's advice.
    const std::string &code = outcome.code;
    const std::string &methodElement = vocabulary.methodElement;
    if (code == Code::kInvalidSignature) {
        return SignatureAdvice(vocabulary);
    }
    if (code == Code::kMissingMethod) {
        return {FrameAdvice(
                vocabulary, "method", methodElement + " is empty: put the service method there")};
    }
    if (code == Code::kInvalidMethod) {
        return {"the gateway does not know the method " + Quoted(vocabulary.method) + ": correct "
                + methodElement};
    }
    if (code == Code::kMissingAppKey) {
        return {FrameAdvice(
                vocabulary, "app_key", "api/app_key is empty: put your application key there")};
    }
    if (code == Code::kInvalidAppKey) {
        return {"the gateway does not know the application key "
                + Quoted(RouteOf(vocabulary, "app_key").value)
                + ": put your application key into api/app_key"};
    }
    if (code == Code::kInvalidTimestamp) {
        // A fixed time in the vocabulary points at the document as the cause; otherwise the
        // computer's clock is blamed.
        if (!vocabulary.fixedTimestamp.empty()) {
            return {"the gateway refuses the request's time: the " + vocabulary.section
                    + " request sends the fixed time " + Quoted(vocabulary.fixedTimestamp)
                    + ", which only the gateways of 2010 took; set " + vocabulary.clockElement
                    + " to \"now\" to send this computer's time; "
                    + RouteOf(vocabulary, "timestamp").nameElement + " names that parameter"};
        }
        return {"the gateway refuses the request's time: set this computer's clock right (the "
                "marketplace takes requests of its own time only); "
                + RouteOf(vocabulary, "timestamp").nameElement + " names that parameter"};
    }
    if (IsPermissionError(outcome)) {
        return PermissionAdvice(outcome, vocabulary);
    }
    if (code == Code::kMissingArguments) {
        return ParameterAdvice(outcome,
                               vocabulary,
                               true,
                               "the gateway misses a parameter without naming it: compare "
                                       + vocabulary.section + "/name with the template");
    }
    if (code == Code::kInvalidArguments) {
        return ParameterAdvice(outcome,
                               vocabulary,
                               false,
                               "the gateway refuses a value without naming it: compare "
                                       + vocabulary.section + "/cond with the template");
    }
    // Any other code gets general advice quoting msg and sub_msg joined by ": ", or whichever one
    // is not empty.
    std::string said = outcome.msg;
    if (!outcome.sub_msg.empty()) {
        said += (said.empty() ? "" : ": ") + outcome.sub_msg;
    }
    return {"the marketplace could not serve the request (" + said
            + "); try again later, and ask the marketplace if it stays so"};
}

} // namespace

// Exact match against the list: a method that differs in case or spacing does not count as
// retired.
bool IsRetiredMethod(std::string_view method)
{
    return std::ranges::find(kRetiredMethods, method) != std::end(kRetiredMethods);
}

std::string RetiredMethodAdvice(const RequestVocabulary &vocabulary)
{
    return Quoted(vocabulary.method)
            + " is one of the methods the marketplace has retired, which today's gateways refuse: "
            + ReplacementAdvice(vocabulary);
}

// Only gateway errors qualify: either the code kInsufficientPermissions, or any sub-code starting
// with "isv.permission".
bool IsPermissionError(const CallOutcome &outcome)
{
    return outcome.status == CallStatus::GatewayError
            && (outcome.code == Code::kInsufficientPermissions
                || outcome.sub_code.starts_with("isv.permission"));
}

namespace {

Verdict GatewayErrorVerdict(const CallOutcome &outcome, const RequestVocabulary &vocabulary)
{
    // The label drops each empty part. For example, code "41", msg "bad" and sub_code "s" give
    // "error 41 bad (s)".
    std::string text = "error " + outcome.code;
    if (!outcome.msg.empty()) {
        text += " " + outcome.msg;
    }
    if (!outcome.sub_code.empty()) {
        text += " (" + outcome.sub_code + ")";
    }
    std::vector<std::string> advice = ErrorAdvice(outcome, vocabulary);
    // Another error may come first (a time the gateway refuses); the retired method is named too.
    if (!IsPermissionError(outcome) && IsRetiredMethod(vocabulary.method)) {
        advice.push_back(RetiredMethodAdvice(vocabulary));
    }
    return {false, std::move(text), std::move(advice)};
}

std::string GatewaySource(const RequestVocabulary &vocabulary)
{
    // When the URL did not come from the document, the advice also names the build setting that
    // supplied it.
    return vocabulary.gatewayElement
            + (vocabulary.gatewayFromDocument ? "" : " (empty: the build's VELMORA_GATEWAY_URL)");
}

Verdict NotXmlVerdict(const CallOutcome &outcome, const RequestVocabulary &vocabulary)
{
    // The requested format is lowercased, so "JSON" counts as json. Anything else, including a
    // missing format parameter, is described as XML.
    const ParameterRoute *format = vocabulary.Find("format");
    std::string asked = format ? format->value : std::string();
    std::ranges::transform(asked, asked.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    const std::string kind = asked == "json" ? "JSON" : "XML";
    Verdict verdict{false,
                    "not " + kind,
                    {"the gateway's answer is not well-formed " + kind + " (" + outcome.detail
                     + "): is " + vocabulary.gatewayUrl
                     + " the marketplace's REST gateway? If not, correct "
                     + GatewaySource(vocabulary)}};
    // A format other than xml or json adds a second line; a missing format parameter adds none.
    if (format && asked != "xml" && asked != "json") {
        verdict.advice.push_back(format->valueElement + " asks for the format "
                                 + Quoted(format->value)
                                 + ": the program reads \"xml\" and \"json\" only");
    }
    return verdict;
}

// The element of the answer that a parser message names ("element <sid> holds more than a
// text"), and the document element that names it.
std::string NamedAnswerElement(const CallOutcome &outcome, const RequestVocabulary &vocabulary)
{
    // The first <...> pair in the detail is taken. "element <sid> holds more than a text" yields
    // "sid".
    const auto open = outcome.detail.find('<');
    // If `open` is npos, searching from it also yields npos, so the single test below covers both
    // cases.
    const auto close = outcome.detail.find('>', open);
    if (open == std::string::npos || close == std::string::npos) {
        return {};
    }
    const std::string named = outcome.detail.substr(open + 1, close - open - 1);
    // Only an answer name listed in the vocabulary maps to an element. Otherwise the result is
    // empty, and the caller falls back to general advice.
    for (const AnswerName &answerName : vocabulary.answerNames) {
        if (answerName.name == named) {
            return answerName.element;
        }
    }
    return {};
}

Verdict ParseFailedVerdict(const CallOutcome &outcome, const RequestVocabulary &vocabulary)
{
    const std::string element = NamedAnswerElement(outcome, vocabulary);
    const std::string where = element.empty() ? "compare " + vocabulary.section + "/back and "
                    + vocabulary.section + "/xmlname with the answer"
                                              : "the element is the one " + element + " names";
    return {false,
            "unreadable answer",
            {"the program cannot read the answer (" + outcome.detail
             + "): the gateway answers in another form than the program reads; " + where}};
}

} // namespace

std::vector<std::string> NamedParameters(const CallOutcome &outcome)
{
    // msg is tried first, then sub_msg, then sub_code. The first text that yields any names wins,
    // so names are never merged across the three.
    for (const std::string *text : {&outcome.msg, &outcome.sub_msg, &outcome.sub_code}) {
        std::vector<std::string> names = NamesAfterColon(*text);
        if (!names.empty()) {
            return names;
        }
    }
    return {};
}

Verdict CallVerdict(const CallOutcome &outcome,
                    const RequestVocabulary &vocabulary,
                    std::chrono::milliseconds timeout)
{
    // Only Ok passes. A transport failure goes to TransferVerdict with the gateway URL, the place
    // that URL came from, and the read time-out.
    switch (outcome.status) {
    case CallStatus::Ok:
        return {true, "answered", {}};
    case CallStatus::MissingValues:
        return {false, "not sent", {"a value the request needs is empty"}};
    case CallStatus::Transport:
        return TransferVerdict(
                outcome.transfer,
                {"the gateway", vocabulary.gatewayUrl, GatewaySource(vocabulary), timeout});
    case CallStatus::NotXml:
        return NotXmlVerdict(outcome, vocabulary);
    case CallStatus::GatewayError:
        return GatewayErrorVerdict(outcome, vocabulary);
    case CallStatus::CheckElementMissing:
        return {false,
                "no <" + vocabulary.checkElement + ">",
                {"the answer lacks the element the program looks for (" + outcome.detail + "): set "
                 + vocabulary.checkElementPath + " to the name the gateway answers with"}};
    case CallStatus::ParseFailed:
        return ParseFailedVerdict(outcome, vocabulary);
    }
    // Reached only for a status value outside the enumerators handled above.
    return {false, "failed", {}};
}

} // namespace velmora
