#pragma once

#include "clients/HttpClient.h"

#include <chrono>
#include <string>
#include <string_view>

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
    // A PEM file of certificate authorities trusted besides the system's, by every client and by
    // the results browser (for its pictures and badges); empty for none. Not compiled in: it
    // comes from the environment (VELMORA_CA_FILE) or from a launcher, such as the demo's, that
    // starts a server with an authority of its own.
    std::string caFile{};
};

// The environment variable that names Deployment::caFile.
inline constexpr std::string_view kCaFileVariable = "VELMORA_CA_FILE";

// The deployment with what the environment adds to it: VELMORA_CA_FILE, when set and not empty,
// becomes caFile. A program's main reads it once.
Deployment WithEnvironment(Deployment deployment);

} // namespace velmora
