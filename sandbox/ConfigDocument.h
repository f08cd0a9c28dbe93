#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The publisher's configuration document as the sandbox serves it.
struct ConfigValues
{
    std::string appKey;
    std::string appSecret;
    std::string gatewayUrl;
};

// The publisher's configuration template (data/publisher/config-template.xml), built into the
// program: api and the six client sections with every element, "@GATEWAY_URL@", "@APP_KEY@"
// and "@APP_SECRET@" standing for the publisher's values.
std::string_view ConfigTemplate();

// The template with this sandbox's key, secret and gateway URL.
std::string FullConfigDocument(const ConfigValues &values);

// A partial document: api, and in each of the template's sections only name/http, so that the
// clients fill every other name and constant with their built-in defaults but still reach this
// gateway.
std::string PartialConfigDocument(const ConfigValues &values);

// A document with "@GATEWAY_URL@", "@APP_KEY@" and "@APP_SECRET@" replaced, each value escaped
// for XML text.
std::string FillConfigPlaceholders(std::string_view document, const ConfigValues &values);

} // namespace velmora
