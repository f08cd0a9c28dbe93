#pragma once

#include "sandbox/GatewayError.h"
#include "sandbox/QueryString.h"

#include <string>

namespace velmora {

// Argument checks that today's affiliate methods share.

// A refusal of the service behind today's gateway: code 50, "Remote service error", sub_code
// isv.invalid-parameter and the reason as sub_msg, as the marketplace's documentation shows it.
GatewayError ServiceRefusal(std::string reason);

// adzone_id must be given (40) and be the last number of the sandbox's publisher id (a refusal).
void RequireOurAdzone(const QueryParams &params);

} // namespace velmora
