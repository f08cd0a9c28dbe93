#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The values of one item block as they stand in a results page (escaped), in the order of the
// block templates' placeholders.
struct ShownBlock
{
    std::string clickUrl;
    std::string title;
    std::string picUrl;
    std::string price;
    // The seller link prefix and the nick, percent-encoded, then the seller's id likewise where
    // the rows carry one.
    std::string sellerLink;
    std::string nick;
    std::string location;
    std::string badge;

    friend bool operator==(const ShownBlock &, const ShownBlock &) = default;
};

// Reads a page as the templates build it: PageHead, item blocks, PagerLinks and PageTail, or the
// empty page of a running search. Nothing when the page has any other shape, which is what a
// value that escaped its place would give.
std::optional<std::vector<ShownBlock>> ReadResultsPage(const std::string &page);

// Succeeds when the page is valid UTF-8, has the templates' shape, and no value in it carries
// markup: no < > " ' at all, every & starts one of the escapes that HtmlEscape writes, every
// link and picture address is an http or https address or about:blank (a badge may be empty),
// and the seller link carries its nick, and the seller's id where it has one, as nothing but %XX
// escapes.
testing::AssertionResult HasOnlyTemplateMarkup(const std::string &page);

} // namespace velmora
