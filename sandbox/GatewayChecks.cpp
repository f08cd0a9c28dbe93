/*
 * Checks a gateway request before its method runs and supplies the signature and timestamp helpers
 * those checks rely on. CheckRequest runs five checks in a fixed order, and each one throws a
 * GatewayError at its first failure, so the order decides which code a faulty request gets back.
 * The timestamp check reuses IsTimestampFormat and TimestampTime, which parse the same fixed
 * layout. The signature is computed over the pairs as they were sent, while the other checks read
 * the decoded parameters.
 */
#include "sandbox/GatewayChecks.h"

#include "common/DecimalText.h"
#include "common/Md5.h"
#include "sandbox/GatewayError.h"

#include <cctype>
#include <cmath>

namespace velmora {

namespace {

bool IsDigits(std::string_view text)
{
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    // The loop alone would accept an empty part, so an empty text is rejected here.
    return !text.empty();
}

bool InRange(std::string_view digits, int low, int high)
{
    // A part that WholeNumber cannot read counts as out of range, the same as a value outside
    // low..high.
    const auto value = WholeNumber(digits);
    return value && *value >= low && *value <= high;
}

const std::string *Find(const QueryParams &params, const std::string &name)
{
    const auto found = params.find(name);
    // A null result means the name is absent, which callers keep apart from present but empty. The
    // pointer refers into params and is valid only while params lives.
    return found == params.end() ? nullptr : &found->second;
}

void CheckMethod(const QueryParams &params, const std::function<bool(std::string_view)> &isKnown)
{
    const std::string *method = Find(params, "method");
    // An absent method and an empty one both give 21. Only a non-empty name that isKnown rejects
    // gives 22.
    if (!method || method->empty()) {
        throw GatewayError(GatewayCode::kMissingMethod);
    }
    if (!isKnown(*method)) {
        throw GatewayError(GatewayCode::kInvalidMethod);
    }
}

void CheckAppKey(const QueryParams &params, const std::string &appKey)
{
    const std::string *key = Find(params, "app_key");
    if (!key || key->empty()) {
        throw GatewayError(GatewayCode::kMissingAppKey);
    }
    if (*key != appKey) {
        throw GatewayError(GatewayCode::kInvalidAppKey);
    }
}

void CheckTimestamp(const QueryParams &params, const std::optional<std::time_t> &now)
{
    const std::string *timestamp = Find(params, "timestamp");
    if (!timestamp || timestamp->empty()) {
        throw GatewayError(GatewayCode::kMissingArguments, "timestamp");
    }
    if (!IsTimestampFormat(*timestamp)) {
        throw GatewayError(GatewayCode::kInvalidTimestamp);
    }
    // Without a reference time, only the layout is checked and a timestamp of any age passes.
    if (now) {
        const std::optional<std::time_t> sent = TimestampTime(*timestamp);
        const auto tolerance = std::chrono::seconds(kTimestampTolerance).count();
        // Tolerance is 10 minutes, or 600 seconds. For example, sent 12:00:00 against now 12:10:01
        // differs by 601 and fails with 31, while exactly 600 passes. A text that mktime cannot
        // place also fails here.
        if (!sent || std::abs(std::difftime(*sent, *now)) > static_cast<double>(tolerance)) {
            throw GatewayError(GatewayCode::kInvalidTimestamp);
        }
    }
}

void CheckSignature(const QueryParams &sentPairs, std::string_view appSecret)
{
    const std::string *sign = Find(sentPairs, "sign");
    // A missing sign fails with the same 25 as a wrong one. The comparison is byte for byte, so a
    // difference in letter case alone fails.
    if (!sign || *sign != ExpectedSignature(sentPairs, appSecret)) {
        throw GatewayError(GatewayCode::kInvalidSignature);
    }
}

void CheckProtocolValues(const QueryParams &params, bool jsonOffered)
{
    const std::string *version = Find(params, "v");
    if (!version || version->empty()) {
        throw GatewayError(GatewayCode::kMissingArguments, "v");
    }
    // Only these two exact texts pass. For example, "2" or "2.00" gives 41 for v.
    if (*version != "2.0" && *version != "1.0") {
        throw GatewayError(GatewayCode::kInvalidArguments, "v");
    }
    // Only md5 signatures are offered, and the xml format (json too where the dialect offers
    // it); xml and md5 are the defaults when left out.
    if (const std::string *format = Find(params, "format");
        format && *format != "xml" && !(jsonOffered && *format == "json")) {
        throw GatewayError(GatewayCode::kInvalidArguments, "format");
    }
    if (const std::string *signMethod = Find(params, "sign_method");
        signMethod && *signMethod != "md5") {
        throw GatewayError(GatewayCode::kInvalidArguments, "sign_method");
    }
}

} // namespace

std::string ExpectedSignature(const QueryParams &sentPairs, std::string_view appSecret)
{
    // The text is the secret, then each name followed by its value in the container's iteration
    // order, then the secret again. For example, secret S with a=1, b=2 and sign=x gives "Sa1b2S".
    std::string signText(appSecret);
    for (const auto &[name, value] : sentPairs) {
        if (name != "sign") {
            signText.append(name).append(value);
        }
    }
    signText.append(appSecret);
    return Md5Hex(signText);
}

std::optional<std::time_t> TimestampTime(std::string_view text)
{
    if (!IsTimestampFormat(text)) {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        // IsTimestampFormat has already confirmed that each field is digits within range, so
        // WholeNumber is expected to yield a value here.
        return static_cast<int>(*WholeNumber(text.substr(at, length)));
    };
    std::tm local{};
    local.tm_year = field(0, 4) - 1900;
    local.tm_mon = field(5, 2) - 1;
    local.tm_mday = field(8, 2);
    local.tm_hour = field(11, 2);
    local.tm_min = field(14, 2);
    local.tm_sec = field(17, 2);
    local.tm_isdst = -1; // as the clock of this place had it then
    // mktime normalises rather than rejects, so day 31 of a 30-day month rolls over to the first
    // day of the next month instead of failing.
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return time;
}

bool IsTimestampFormat(std::string_view text)
{
    // The fixed layout is confirmed first, so the substr calls below stay within bounds. For
    // example, "2010-05-01 08:30:00" has its separators at 4, 7, 10, 13 and 16.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':') {
        return false;
    }
    const std::string_view year = text.substr(0, 4);
    const std::string_view month = text.substr(5, 2);
    const std::string_view day = text.substr(8, 2);
    const std::string_view hour = text.substr(11, 2);
    const std::string_view minute = text.substr(14, 2);
    const std::string_view second = text.substr(17, 2);
    for (const std::string_view part : {year, month, day, hour, minute, second}) {
        if (!IsDigits(part)) {
            return false;
        }
    }
    // The year's value is never range-checked, and the day is not matched against its month.
    return InRange(month, 1, 12) && InRange(day, 1, 31) && InRange(hour, 0, 23)
            && InRange(minute, 0, 59) && InRange(second, 0, 59);
}

void CheckRequest(const QueryParams &params,
                  const QueryParams &sentPairs,
                  const GatewayCredentials &credentials,
                  const std::function<bool(std::string_view)> &isKnownMethod,
                  const RequestRules &rules)
{
    // The order matters. For example, a request with a wrong app key and a wrong sign gets 29, and
    // a wrong sign with a bad format gets 25 rather than 41.
    CheckMethod(params, isKnownMethod);
    CheckAppKey(params, credentials.appKey);
    CheckTimestamp(params, rules.now);
    // The signature is checked over sentPairs, the pairs as sent, not over params.
    CheckSignature(sentPairs, credentials.appSecret);
    CheckProtocolValues(params, rules.jsonOffered);
}

} // namespace velmora
