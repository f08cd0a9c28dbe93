#include "clients/SignedRequest.h"

#include "clients/Md5.h"

#include <ctime>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string &out, unsigned char byte)
{
    out += '%';
    out += kUpperHex[byte >> 4];
    out += kUpperHex[byte & 0x0F];
}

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

bool IsUnreservedOrComma(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~' || byte == ',';
}

std::string UrlForm(const RequestParam &param)
{
    switch (param.kind) {
    case ValueKind::Text:
    case ValueKind::Timestamp:
        return UrlEncode(param.value);
    case ValueKind::Plain:
    case ValueKind::Fields:
        break;
    }
    return EncodeUnsafeBytes(param.value);
}

void AppendPair(std::string &query, std::string_view name, std::string_view urlValue)
{
    query.append(name).append("=").append(urlValue).append("&");
}

} // namespace

std::string UrlEncode(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        AppendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string DecodePercentEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreservedOrComma(byte)) {
            out += c;
        } else {
            AppendEscaped(out, byte);
        }
    }
    return out;
}

std::string LocalTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

SignedRequest SignRequest(const RequestFrame &frame, const std::vector<RequestParam> &params)
{
    std::string signText;
    signText.append(frame.appSecret).append(frame.appKeyName).append(frame.appKey);
    std::string query;
    AppendPair(query, frame.appKeyName, EncodeUnsafeBytes(frame.appKey));
    for (const RequestParam &param : params) {
        // Text is UTF-8 throughout the program, so its sign form is the value itself.
        signText.append(param.name).append(param.value);
        AppendPair(query, param.name, UrlForm(param));
    }
    signText.append(frame.appSecret);

    SignedRequest request;
    request.url.append(frame.gatewayUrl)
            .append("?")
            .append(query)
            .append(frame.signName)
            .append("=")
            .append(Md5Hex(signText));
    request.signText = std::move(signText);
    return request;
}
