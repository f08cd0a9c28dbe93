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

// What a document for today's marketplace carries besides.
struct AffiliateValues
{
    std::string publisherId; // "mm_<member>_<site>_<adzone>"
    std::string searchPage;  // the marketplace's own search page
};

// The publisher's configuration template (data/publisher/config-template.xml), built into the
// program: api and the six client sections with every element, "@GATEWAY_URL@", "@APP_KEY@"
// and "@APP_SECRET@" standing for the publisher's values.
std::string_view ConfigTemplate();

// The template for today's marketplace (data/publisher/config-today.xml), built into the program
// likewise; "@PID@" and "@SEARCH_PAGE@" stand for the publisher id and the search page besides.
std::string_view TodayConfigTemplate();

// The template with this sandbox's key, secret and gateway URL.
std::string FullConfigDocument(const ConfigValues &values);
// A template with every placeholder filled.
std::string FullConfigDocument(std::string_view templateText,
                               const ConfigValues &values,
                               const AffiliateValues &affiliate);

// A partial document: api, and in each of the template's sections only name/http, so that the
// clients fill every other name and constant with their built-in defaults but still reach this
// gateway.
std::string PartialConfigDocument(const ConfigValues &values);
// The same from another template; api also holds the publisher id.
std::string PartialConfigDocument(std::string_view templateText,
                                  const ConfigValues &values,
                                  const AffiliateValues &affiliate);

// A document with "@GATEWAY_URL@", "@APP_KEY@" and "@APP_SECRET@" replaced, each value escaped
// for XML text.
std::string FillConfigPlaceholders(std::string_view document, const ConfigValues &values);
// The same, with "@PID@" and "@SEARCH_PAGE@" replaced too.
std::string FillConfigPlaceholders(std::string_view document,
                                   const ConfigValues &values,
                                   const AffiliateValues &affiliate);

} // namespace velmora
