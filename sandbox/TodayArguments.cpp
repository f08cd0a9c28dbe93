/*
 * Builds the refusal that today's methods raise for bad arguments, and checks that adzone_id is
 * the sandbox's own adzone.
 */
#include "sandbox/TodayArguments.h"

#include "sandbox/AnswerArguments.h"
#include "sandbox/Links.h"

namespace velmora {

GatewayError ServiceRefusal(std::string reason)
{
    return GatewayError::Worded(GatewayCode::kServiceRefusal,
                                "Remote service error",
                                "isv.invalid-parameter",
                                std::move(reason));
}

void RequireOurAdzone(const QueryParams &params)
{
    const std::string adzone = RequiredValue(params, "adzone_id");
    // Any other value, even a well-formed number, is refused with a reason that quotes the adzone
    // given.
    if (adzone != kAdzoneId) {
        throw ServiceRefusal("推广位adzone_id=" + adzone + "不存在或不属于当前账号");
    }
}

} // namespace velmora
