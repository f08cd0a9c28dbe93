#include "controller/SearchFailure.h"

#include "controller/SearchConstants.h"

namespace velmora {

namespace {

// The gateway's call limits, and its code for a method outside the application's permissions.
constexpr std::string_view kCallLimitCodes[] = {"7", "8"};
constexpr std::string_view kInsufficientPermissionsCode = "11";

} // namespace

std::string_view SearchFailureText(const CallOutcome &outcome)
{
    if (outcome.status != CallStatus::GatewayError) {
        return kNoItemsFoundText;
    }
    for (const std::string_view code : kCallLimitCodes) {
        if (outcome.code == code) {
            return kMarketplaceBusyText;
        }
    }
    // isp.: the platform's fault; isv.: the caller's, of which only a permission is the method's.
    if (outcome.sub_code.starts_with("isp.")) {
        return kMarketplaceBusyText;
    }
    if (outcome.code == kInsufficientPermissionsCode
        || outcome.sub_code.starts_with("isv.permission")) {
        return kMethodNotAllowedText;
    }
    return kNoItemsFoundText;
}

} // namespace velmora
