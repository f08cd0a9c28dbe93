#pragma once

#include <map>
#include <string>
#include <string_view>

namespace velmora {

// Decoded query parameters by name, in byte order of the names; a repeated name keeps every value.
// The HTTP library's parse of a request's query (httplib::Params) is of this type.
using QueryParams = std::multimap<std::string, std::string>;

// Every pair of the request target's query exactly as it was sent, for the signature, which covers
// what was sent: pairs split at "&", name and value at the first "=", "%XX" decoded and "+" read as
// a blank; a malformed escape stays as it was sent. The HTTP library's parse, which the rest of the
// sandbox reads, drops a pair sent again with the same value, cuts a value at its last "=", trims
// blanks and decodes "%uXXXX": a signature over it would not be the one the client made.
QueryParams SentPairs(std::string_view target);

// The first value of a parameter, or the empty text.
std::string ParamValue(const QueryParams &params, const std::string &name);

} // namespace velmora
