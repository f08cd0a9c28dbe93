#pragma once

#include "sandbox/QueryString.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

struct GatewayCredentials
{
    std::string appKey;
    std::string appSecret; // never logged or answered
};

// The signature the gateway expects: MD5 over the secret, every parameter but "sign" in byte
// order of the names as name followed by its decoded value, and the secret; upper-case hex.
std::string ExpectedSignature(const QueryParams &params, std::string_view appSecret);

// "YYYY-MM-DD hh:mm:ss" with plausible fields; the age of the time is not looked at.
bool IsTimestampFormat(std::string_view text);

// The checks every request passes before its method runs, in the gateway's order: method
// (21, 22), app key (28, 29), timestamp (40, 31), signature (25), then the protocol values
// v, format and sign_method (40, 41). Raises GatewayError for the first that fails.
void CheckRequest(const QueryParams &params,
                  const GatewayCredentials &credentials,
                  const std::function<bool(std::string_view)> &isKnownMethod);

} // namespace velmora
