/*
 * Classifies an address the results page's browser is about to open by testing, in order, the
 * blank page, the two pager addresses, a seller link and any http or https address. An address
 * that matches none of these is ignored.
 */
#include "controller/LinkDecision.h"

#include "controller/SellerLink.h"

#include <algorithm>

namespace velmora {

namespace {

// ASCII only, as a scheme is written, whatever the program's locale; the page asks this of every
// address it shows.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The length test comes first, so std::equal never reads past the end of a shorter text.
    return text.size() >= prefix.size()
            && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                   return AsciiLower(a) == AsciiLower(b);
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
