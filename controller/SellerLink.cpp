#include "controller/SellerLink.h"

#include "clients/SignedRequest.h"

namespace velmora {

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

} // namespace velmora
