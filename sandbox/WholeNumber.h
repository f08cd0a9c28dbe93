#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The value of a text that is wholly a non-negative decimal number; nothing for an empty text,
// a negative number, any other character or a value that does not fit.
inline std::optional<long long> WholeNumber(std::string_view text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}
