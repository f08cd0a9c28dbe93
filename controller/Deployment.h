#pragma once

#include "clients/HttpClient.h"

#include <chrono>
#include <string>

namespace velmora {

// The values a publisher deploys with, compiled into the program and handed to the main window's
// logic as one struct (tests pass their own).
struct Deployment
{
    std::string siteRoot;      // "http://.../", ends with "/"
    std::string configPath;    // "taoke/<32 hex>/<32 hex>/api.php"
    std::string affiliateNick; // the publisher's affiliate nick
    std::string chatGroup;     // decimal number shown in the caption
    std::string webAddress;    // the publisher's web site, shown under the category tree
    std::string rankImageBase; // "http://.../newrank/", ends with "/"
    // The longest wait for the next bytes of an answer, for the configuration document and every
    // service request alike (HttpClient::SetReadTimeout).
    std::chrono::milliseconds readTimeout = HttpClient::kDefaultReadTimeout;
    // The REST gateway used while the document names none; empty: the one the service clients
    // were built with.
    std::string gatewayUrl{};
};

} // namespace velmora
