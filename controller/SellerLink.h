#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Seller links of the results page: a fixed host with the nick in the query, every byte of its
// UTF-8 percent-encoded. A browser engine lower-cases, punycodes or drops a host, but carries a
// query through, so the nick comes back exactly whatever characters it holds.
inline constexpr std::string_view kSellerLinkPrefix = "http://velmora-seller/?nick=";

std::string MakeSellerLink(std::string_view nick);

// The nick of an address that starts with kSellerLinkPrefix, or nothing for any other address.
std::optional<std::string> SellerNickFromLink(std::string_view address);

} // namespace velmora
