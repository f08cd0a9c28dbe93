#include "controller/SellerLink.h"

#include "clients/SignedRequest.h"

namespace {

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

} // namespace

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

std::string MakeSellerLink(std::string_view nick)
{
    std::string link(kSellerLinkPrefix);
    link += UrlEncode(nick);
    return link;
}

std::optional<std::string> SellerNickFromLink(std::string_view address)
{
    if (!address.starts_with(kSellerLinkPrefix)) {
        return std::nullopt;
    }
    return DecodePercentEscapes(address.substr(kSellerLinkPrefix.size()));
}
