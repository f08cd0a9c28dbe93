/*
 * Percent-encodes and decodes bytes for URLs. Encoding writes "%XX" with upper-case hex either for
 * every byte or only for bytes outside a compile-time table of letters, digits and "-._~,".
 * Decoding turns each valid "%XX" back into its byte and keeps everything else as it is.
 */
#include "common/PercentCoding.h"

#include <array>
#include <cstddef>

namespace velmora {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// The digit's value from 0 to 15, or -1 for a character that is not a hexadecimal digit.
int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

constexpr bool IsUnreservedOrComma(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~' || byte == ',';
}

// Built at compile time, so testing a byte is one table lookup.
constexpr auto kSafeByte = [] {
    std::array<bool, 256> safe{};
    for (std::size_t byte = 0; byte < safe.size(); ++byte) {
        safe[byte] = IsUnreservedOrComma(static_cast<unsigned char>(byte));
    }
    return safe;
}();

} // namespace

void AppendEveryByteEscaped(std::string &out, std::string_view bytes)
{
    const std::size_t start = out.size();
    // Grows out once, by three characters per byte, then writes through a pointer; what out held
    // before is kept in front.
    out.resize(start + bytes.size() * 3);
    char *write = out.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *write++ = '%';
        *write++ = kUpperHex[byte >> 4];
        *write++ = kUpperHex[byte & 0x0F];
    }
}

// Runs of safe bytes go in whole; every other byte as "%XX".
void AppendUnsafeBytesEscaped(std::string &out, std::string_view bytes)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The safe run before this byte goes in whole, then the byte escaped; for "a b" that gives
        // "a%20b".
        if (!kSafeByte[static_cast<unsigned char>(bytes[i])]) {
            out.append(bytes.substr(run, i - run));
            AppendEveryByteEscaped(out, bytes.substr(i, 1));
            run = i + 1;
        }
    }
    out.append(bytes.substr(run));
}

std::string UrlEncode(std::string_view bytes)
{
    std::string out;
    AppendEveryByteEscaped(out, bytes);
    return out;
}

std::string DecodePercentEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two hex digits must follow the "%": "%4g", or a "%" among the last two characters, is
        // copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0
            && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string EncodeUnsafeBytes(std::string_view bytes)
{
    std::string out;
    AppendUnsafeBytesEscaped(out, bytes);
    return out;
}

} // namespace velmora
