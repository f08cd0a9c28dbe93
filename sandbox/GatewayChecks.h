#pragma once

#include "sandbox/QueryString.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct GatewayCredentials
{
    std::string appKey;
    std::string appSecret; // never logged or answered
};

// The signature the gateway expects: MD5 over the secret, every pair sent but "sign" (SentPairs)
// in byte order of the names as name followed by its decoded value, and the secret; upper-case
// hex.
std::string ExpectedSignature(const QueryParams &sentPairs, std::string_view appSecret);

// "YYYY-MM-DD hh:mm:ss" with plausible fields; the age of the time is not looked at.
bool IsTimestampFormat(std::string_view text);

// How far today's gateway lets a request's timestamp stray from its own clock.
inline constexpr std::chrono::minutes kTimestampTolerance{10};

// The local time a "YYYY-MM-DD hh:mm:ss" text stands for, or nothing when it is not one.
std::optional<std::time_t> TimestampTime(std::string_view text);

// What the gateway's dialect checks beyond the 2010 gateway's rules.
struct RequestRules
{
    bool jsonOffered = false;       // format may be json as well as xml
    std::optional<std::time_t> now; // the timestamp must be within the tolerance of this time
};

// The checks every request passes before its method runs, in the gateway's order: method
// (21, 22), app key (28, 29), timestamp (40, 31), signature (25), then the protocol values
// v, format and sign_method (40, 41). Raises GatewayError for the first that fails. The signature
// is checked over the pairs as sent, the rest over the parameters.
void CheckRequest(const QueryParams &params,
                  const QueryParams &sentPairs,
                  const GatewayCredentials &credentials,
                  const std::function<bool(std::string_view)> &isKnownMethod,
                  const RequestRules &rules = {});

} // namespace velmora
