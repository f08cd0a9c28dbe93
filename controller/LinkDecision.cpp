#include "controller/LinkDecision.h"

#include "controller/SellerLink.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
            && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a))
                           == std::tolower(static_cast<unsigned char>(b));
               });
}

} // namespace

bool IsWebAddress(std::string_view address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

LinkDecision DecideLink(std::string_view address)
{
    if (address == "about:blank") {
        return {LinkCommand::Blank, {}, {}};
    }
    if (address == "http://back/") {
        return {LinkCommand::Previous, {}, {}};
    }
    if (address == "http://next/") {
        return {LinkCommand::Next, {}, {}};
    }
    if (auto seller = SellerFromLink(address)) {
        return {LinkCommand::Seller, std::move(seller->nick), std::move(seller->sellerId)};
    }
    if (IsWebAddress(address)) {
        return {LinkCommand::Item, {}, {}};
    }
    return {LinkCommand::Ignore, {}, {}};
}

} // namespace velmora
