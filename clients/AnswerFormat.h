#pragma once

#include <algorithm>
#include <string_view>

namespace velmora {

// The format a client asks the gateway to answer in, which is the one its answer is read as.
enum class AnswerFormat {
    Xml,
    Json,
};

// The format of a request's format value: "json" in any case asks for JSON, anything else for
// the gateway's XML, as every value did before JSON answers were read.
inline AnswerFormat AnswerFormatOf(std::string_view format)
{
    constexpr std::string_view kJson = "json";
    const bool json = std::ranges::equal(format, kJson, [](char c, char lower) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == lower;
    });
    return json ? AnswerFormat::Json : AnswerFormat::Xml;
}

} // namespace velmora
