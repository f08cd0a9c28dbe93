#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Seller links of the results page: a fixed host with the nick in the query, every byte of its
// UTF-8 percent-encoded, and the seller's id after it when the rows carry one. A browser engine
// lower-cases, punycodes or drops a host, but carries a query through, so the nick comes back
// exactly whatever characters it holds.
inline constexpr std::string_view kSellerLinkPrefix = "http://velmora-seller/?nick=";
inline constexpr std::string_view kSellerIdSeparator = "&seller_id=";

// The seller a link names: the nick it shows and, when the rows carry one, the seller's id.
struct LinkedSeller
{
    std::string nick;
    std::string sellerId;
};

// A link without a seller id is the nick's alone, as it always was.
std::string MakeSellerLink(std::string_view nick, std::string_view sellerId = {});

// The length of MakeSellerLink's address, told without making it.
std::size_t SellerLinkBytes(std::string_view nick, std::string_view sellerId = {});

// The seller of an address that starts with kSellerLinkPrefix, or nothing for any other address.
std::optional<LinkedSeller> SellerFromLink(std::string_view address);

} // namespace velmora
