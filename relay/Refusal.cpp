#include "relay/Refusal.h"

#include "config/RelayProtocol.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

struct ReasonText
{
    RefusalReason reason;
    std::string_view label;
    int code;             // the gateway's error code for it
    std::string_view msg; // the gateway's message for that code
    std::string_view subCode;
};

// The gateway's codes: the program shows its own words for a call limit (7) and for the
// platform's faults (sub-codes "isp."), and its "nothing found" for the rest.
constexpr std::array<ReasonText, 13> kReasons{{
        {RefusalReason::UnknownMethod, "unknown_method", 22, "Invalid Method", kRelayUnknownMethod},
        {RefusalReason::MissingMethod,
         "missing_method",
         21,
         "Missing Method",
         "isv.relay-missing-method"},
        {RefusalReason::UnknownParameter,
         "unknown_parameter",
         41,
         "Invalid Arguments",
         "isv.relay-unknown-parameter"},
        {RefusalReason::RepeatedParameter,
         "repeated_parameter",
         41,
         "Invalid Arguments",
         "isv.relay-repeated-parameter"},
        {RefusalReason::WrongKey, "wrong_key", 29, "Invalid App Key", "isv.relay-wrong-key"},
        {RefusalReason::ValueTooLong,
         "value_too_long",
         41,
         "Invalid Arguments",
         "isv.relay-value-too-long"},
        {RefusalReason::OutOfRange,
         "out_of_range",
         41,
         "Invalid Arguments",
         "isv.relay-out-of-range"},
        {RefusalReason::InvalidEncoding,
         "invalid_encoding",
         47,
         "Invalid Encoding",
         "isv.relay-invalid-encoding"},
        {RefusalReason::TooManyParameters,
         "too_many_parameters",
         41,
         "Invalid Arguments",
         "isv.relay-too-many-parameters"},
        {RefusalReason::Rate, "rate", 7, "App Call Limited", "isv.relay-rate"},
        {RefusalReason::Busy, "busy", 7, "App Call Limited", "isp.relay-busy"},
        {RefusalReason::BadRequest,
         "bad_request",
         41,
         "Invalid Arguments",
         "isv.relay-bad-request"},
        {RefusalReason::Gateway, "gateway", 15, "Remote service error", "isp.remote-service-error"},
}};

// Every refusal of the relay's own checks carries the relay's sub-code, so that a checker can
// tell it from an answer of the gateway.
static_assert(std::ranges::all_of(kReasons, [](const ReasonText &text) {
    return text.reason == RefusalReason::Busy || text.reason == RefusalReason::Gateway
            || text.subCode.starts_with(kRelayRefusalPrefix);
}));

const ReasonText &TextOf(RefusalReason reason)
{
    for (const ReasonText &text : kReasons) {
        if (text.reason == reason) {
            return text;
        }
    }
    return kReasons.back();
}

// The detail is the relay's own text, but it may quote what a client sent: escape it for both.
std::string Escaped(std::string_view text, bool json)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += ' ';
        } else if (json && (c == '"' || c == '\\')) {
            out += '\\';
            out += c;
        } else if (!json && c == '<') {
            out += "&lt;";
        } else if (!json && c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string_view RefusalLabel(RefusalReason reason)
{
    return TextOf(reason).label;
}

std::string ErrorAnswer(const Refusal &refusal, bool json)
{
    const ReasonText &text = TextOf(refusal.reason);
    const std::string code = std::to_string(text.code);
    const std::string detail = Escaped(refusal.detail, json);
    if (json) {
        std::string answer = R"({"error_response":{"code":)" + code + R"(,"msg":")"
                + std::string(text.msg) + '"';
        if (!text.subCode.empty()) {
            answer += R"(,"sub_code":")" + std::string(text.subCode) + '"';
        }
        answer += R"(,"sub_msg":")" + detail + R"("}})";
        return answer;
    }
    std::string answer = R"(<?xml version="1.0" encoding="utf-8" ?><error_response><code>)" + code
            + "</code><msg>" + std::string(text.msg) + "</msg>";
    if (!text.subCode.empty()) {
        answer += "<sub_code>" + std::string(text.subCode) + "</sub_code>";
    }
    answer += "<sub_msg>" + detail + "</sub_msg></error_response>";
    return answer;
}

} // namespace velmora
