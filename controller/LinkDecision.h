#pragma once

#include <string>
#include <string_view>

namespace velmora {

// What a navigation of the results page's browser means.
enum class LinkCommand {
    Blank,    // "about:blank": the browser goes on
    Previous, // "http://back/": the previous page
    Next,     // "http://next/": the next page
    Seller,   // a seller link: look up the seller's shop
    Item,     // any other http or https address: the browser goes on
    Ignore,   // any other address: cancelled, nothing happens
};

struct LinkDecision
{
    LinkCommand command = LinkCommand::Ignore;
    std::string nick;     // for Seller only
    std::string sellerId; // for Seller only, when the rows carry seller ids

    bool BrowserGoesOn() const
    {
        return command == LinkCommand::Blank || command == LinkCommand::Item;
    }
};

// Decides by the whole address as the browser holds it (percent-encoded).
LinkDecision DecideLink(std::string_view address);

// True for an http or https address (scheme in either case); only those are opened in the
// system's web browser.
bool IsWebAddress(std::string_view address);

} // namespace velmora
