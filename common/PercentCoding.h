#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Every byte as "%" and two upper-case hexadecimal digits, letters and digits included.
std::string UrlEncode(std::string_view bytes);

// Decodes %XX escapes (either case of hex digit); every other character, and a "%" that does
// not start an escape, is kept as it is.
std::string DecodePercentEscapes(std::string_view text);

// Percent-encodes every byte but letters, digits and "-._~,", so that a value can never add or
// change a parameter of the URL; a value made of those characters alone stays as it is.
std::string EncodeUnsafeBytes(std::string_view bytes);

// UrlEncode and EncodeUnsafeBytes written straight onto the end of out, for a text built of many
// values (a request's URL) without a string for each.
void AppendEveryByteEscaped(std::string &out, std::string_view bytes);
void AppendUnsafeBytesEscaped(std::string &out, std::string_view bytes);

} // namespace velmora
