/*
 * Reads decimal integers from whole texts with std::from_chars, giving nothing for partial or
 * out-of-range numbers.
 */
#include "common/DecimalText.h"

#include <charconv>

namespace velmora {

std::optional<std::int64_t> ParseDecimal(std::string_view text)
{
    std::int64_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no whitespace or "+", and stop != end rejects anything left after the
    // digits.
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    const auto value = ParseDecimal(text);
    return value && *value >= 0 ? value : std::nullopt;
}

} // namespace velmora
