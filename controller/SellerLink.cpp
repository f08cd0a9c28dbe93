#include "controller/SellerLink.h"

#include "common/PercentCoding.h"

namespace velmora {

std::string MakeSellerLink(std::string_view nick, std::string_view sellerId)
{
    std::string link(kSellerLinkPrefix);
    link += UrlEncode(nick);
    if (!sellerId.empty()) {
        link += kSellerIdSeparator;
        link += UrlEncode(sellerId);
    }
    return link;
}

std::size_t SellerLinkBytes(std::string_view nick, std::string_view sellerId)
{
    // Every byte of a value takes three: "%" and two hexadecimal digits.
    std::size_t bytes = kSellerLinkPrefix.size() + 3 * nick.size();
    if (!sellerId.empty()) {
        bytes += kSellerIdSeparator.size() + 3 * sellerId.size();
    }
    return bytes;
}

std::optional<LinkedSeller> SellerFromLink(std::string_view address)
{
    if (!address.starts_with(kSellerLinkPrefix)) {
        return std::nullopt;
    }
    // Every byte of both values is escaped, so the separator can only be the one the page wrote.
    const std::string_view query = address.substr(kSellerLinkPrefix.size());
    const std::size_t separator = query.find(kSellerIdSeparator);
    LinkedSeller seller;
    seller.nick = DecodePercentEscapes(query.substr(0, separator));
    if (separator != std::string_view::npos) {
        seller.sellerId = DecodePercentEscapes(query.substr(separator + kSellerIdSeparator.size()));
    }
    return seller;
}

} // namespace velmora
