#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The MD5 digest (RFC 1321) of the given bytes, as 32 upper-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

} // namespace velmora
