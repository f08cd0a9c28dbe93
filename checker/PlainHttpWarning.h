#pragma once

#include "checker/StepReport.h"
#include "clients/WebAddress.h"

#include <string_view>
#include <vector>

namespace velmora {

// What a step that goes over plain http carries: its address is readable on the way.
inline constexpr std::string_view kPlainHttpWarning =
        "the application secret and the signed requests travel in clear; anyone on the path can "
        "read the secret";

// Adds the plain-http warning, naming the address, to every step that ran (passed or failed)
// whose address libcurl fetches over plain http (IsPlainHttp, loopback included); skipped steps and
// steps without an address get none.
void WarnOfPlainHttp(std::vector<StepReport> &steps, const std::vector<StepAddress> &addresses);

} // namespace velmora
