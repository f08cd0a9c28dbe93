/*
 * Returns the gateway URL fixed at build time, constructed once.
 */
#include "clients/ServiceClient.h"

namespace velmora {

const std::string &DefaultGatewayUrl()
{
    static const std::string url = VELMORA_GATEWAY_URL;
    return url;
}

} // namespace velmora
