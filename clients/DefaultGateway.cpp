#include "clients/ServiceClient.h"

const std::string &DefaultGatewayUrl()
{
    static const std::string url = VELMORA_GATEWAY_URL;
    return url;
}
