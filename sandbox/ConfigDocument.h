#pragma once

#include <string>
#include <string_view>

// The publisher's configuration document as the sandbox serves it.
struct ConfigValues
{
    std::string appKey;
    std::string appSecret;
    std::string gatewayUrl;
};

// The full document: api with the key and secret, and the six client sections with every
// element, holding the clients' built-in values and this gateway URL.
std::string FullConfigDocument(const ConfigValues &values);

// A partial document: api, and in each section only name/http, so that the clients fill every
// other name and constant with their built-in defaults but still reach this gateway.
std::string PartialConfigDocument(const ConfigValues &values);

// A tester's document with "@GATEWAY_URL@", "@APP_KEY@" and "@APP_SECRET@" replaced.
std::string FillConfigPlaceholders(std::string_view document, const ConfigValues &values);
