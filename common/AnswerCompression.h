#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Whether an Accept-Encoding header takes gzip: "gzip" (or "x-gzip", or "*") among its codings,
// without q=0.
bool AcceptsGzip(std::string_view acceptEncoding);

// Whether answers of the content type are worth compressing: text and XML, not pictures.
bool IsCompressible(std::string_view contentType);

// How hard Gzip works: zlib's default level, or its fastest, for answers compressed on the way
// through (a third of the time for a slightly larger answer).
enum class GzipEffort {
    Default,
    Fast,
};

// The gzip-encoded bytes decoded, or none when they are not gzip or decode to more than maxBytes
// (an answer that would fill memory).
std::optional<std::string> Gunzip(std::string_view encoded, std::size_t maxBytes);

// The text gzip-encoded (RFC 1952).
std::string Gzip(std::string_view text, GzipEffort effort = GzipEffort::Default);

} // namespace velmora
