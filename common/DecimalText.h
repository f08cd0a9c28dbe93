#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// Reads a whole text as a decimal integer: optional "-", then digits only, nothing around them,
// within range. Anything else (empty, spaces, "+", "0x1", "12a", overflow) gives nothing.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// The same for a number that may not be negative: "-1" gives nothing as well.
std::optional<std::int64_t> WholeNumber(std::string_view text);

} // namespace velmora
