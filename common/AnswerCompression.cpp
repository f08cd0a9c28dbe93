/*
 * Decides from request and response headers whether an answer may be gzip-encoded, and encodes or
 * decodes gzip with zlib. AcceptsGzip walks the comma list of codings, and for the first gzip,
 * x-gzip or "*" it meets, the weight parameters after that coding decide. IsCompressible looks
 * only at the media type before any ";". Gzip compresses in one zlib call into a buffer sized by
 * zlib's bound, and Gunzip inflates in chunks up to one byte past the caller's limit, so an
 * over-long result is caught without decoding all of it.
 */
#include "common/AnswerCompression.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace velmora {

namespace {

// zlib's window bits for a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

// Strips only spaces and tabs, the whitespace allowed around header items; a text of nothing but
// blanks becomes empty.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    // ranges::equal also compares lengths, so "gzip" never matches "gzipx"; letters match in
    // either case.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x))
                == std::tolower(static_cast<unsigned char>(y));
    });
}

// The next item of a list separated by `separator`, taken off the list's front.
std::string_view TakeItem(std::string_view &list, char separator)
{
    // Without the separator the whole rest is the item and the list is left empty; for
    // "gzip;q=0.5, br" and ',' the item is "gzip;q=0.5" and the list becomes " br".
    const auto end = list.find(separator);
    const std::string_view item = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    return item;
}

// Whether the parameters after a coding (";q=0.5") refuse it: only a weight of 0 does.
bool Refused(std::string_view parameters)
{
    while (!parameters.empty()) {
        const std::string_view parameter = Trimmed(TakeItem(parameters, ';'));
        // Only the first q parameter decides. A bare "q=" is passed over, and a weight that
        // from_chars cannot read stays 1, so it does not refuse.
        if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q')
            && parameter[1] == '=') {
            double weight = 1;
            std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), weight);
            return weight <= 0;
        }
    }
    return false;
}

} // namespace

bool AcceptsGzip(std::string_view acceptEncoding)
{
    while (!acceptEncoding.empty()) {
        std::string_view item = TakeItem(acceptEncoding, ',');
        const std::string_view coding = Trimmed(TakeItem(item, ';'));
        // The first of these codings in the list decides, even when a later item names gzip again.
        if (SameLetters(coding, "gzip") || SameLetters(coding, "x-gzip") || coding == "*") {
            return !Refused(item);
        }
    }
    return false;
}

bool IsCompressible(std::string_view contentType)
{
    // Parameters such as "; charset=utf-8" are cut off first; the comparisons below are
    // case-sensitive.
    const std::string_view type = Trimmed(contentType.substr(0, contentType.find(';')));
    return type.starts_with("text/") || type.ends_with("/xml") || type.ends_with("+xml")
            || type.ends_with("/json");
}

std::string Gzip(std::string_view text, GzipEffort effort)
{
    z_stream stream{};
    if (deflateInit2(&stream,
                     effort == GzipEffort::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION,
                     Z_DEFLATED,
                     kGzipWindowBits,
                     kMemoryLevel,
                     Z_DEFAULT_STRATEGY)
        != Z_OK) {
        throw std::runtime_error("cannot compress an answer");
    }
    // deflateBound gives room for the whole output, so the single Z_FINISH call below can end the
    // stream.
    std::string compressed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cut to what was written before deflateEnd frees the stream, on failure as well.
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("cannot compress an answer");
    }
    return compressed;
}

} // namespace velmora

namespace velmora {

std::optional<std::string> Gunzip(std::string_view encoded, std::size_t maxBytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        return std::nullopt;
    }
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::string decoded;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(encoded.data()));
    stream.avail_in = static_cast<uInt>(encoded.size());
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t before = decoded.size();
        // Decoding stops once one byte more than maxBytes is held, since that byte shows the
        // answer is too long; with maxBytes 100 the buffer grows to 101 bytes and no further.
        if (before >= maxBytes + 1) {
            break;
        }
        decoded.resize(before + std::min(kChunk, maxBytes + 1 - before));
        stream.next_out = reinterpret_cast<Bytef *>(decoded.data() + before);
        stream.avail_out = static_cast<uInt>(decoded.size() - before);
        result = inflate(&stream, Z_NO_FLUSH);
        decoded.resize(decoded.size() - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break; // the input ended before the stream did
        }
    }
    inflateEnd(&stream);
    // Anything after the gzip member is no part of an answer.
    if (result != Z_STREAM_END || decoded.size() > maxBytes || stream.avail_in != 0) {
        return std::nullopt;
    }
    return decoded;
}

} // namespace velmora
