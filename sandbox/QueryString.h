#pragma once

#include <map>
#include <string>
#include <string_view>

namespace velmora {

// Decoded query parameters by name, in byte order of the names; a repeated name keeps every value.
using QueryParams = std::multimap<std::string, std::string>;

// The query of a request target ("/path?a=1&b=%E4%B8%AD"): pairs split at "&", name and value at
// the first "=", "%XX" decoded and "+" read as a blank. A malformed escape stays as it was sent.
QueryParams ParseQuery(std::string_view target);

// "%XX" decoded, "+" read as a blank.
std::string PercentDecode(std::string_view text);

// The first value of a parameter, or the empty text.
std::string ParamValue(const QueryParams &params, const std::string &name);

} // namespace velmora
