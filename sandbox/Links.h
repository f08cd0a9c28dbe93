#pragma once

#include "sandbox/Catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Addresses of the sandbox's own pages and pictures that the gateway's answers hand out, so that
// a link opened in a browser shows something real. siteRoot ends with "/".

// The program shows an item's picture at its pic_url followed by this.
inline constexpr std::string_view kPictureSuffix = "_160x160.jpg";

// Affiliate item links are at least this long: the program tells them from its own links so.
inline constexpr std::size_t kMinClickUrlLength = 100;

std::string PicUrl(std::string_view siteRoot, const Item &item);

// The item page, with affiliate-like parameters: never shorter than kMinClickUrlLength.
std::string
ItemClickUrl(std::string_view siteRoot, const Item &item, std::string_view affiliateNick);

// The shop page through the affiliate's account.
std::string
ShopClickUrl(std::string_view siteRoot, const Seller &seller, std::string_view affiliateNick);

// The search page for a keyword through the affiliate's account.
std::string KeywordClickUrl(std::string_view siteRoot,
                            std::string_view keyword,
                            std::string_view affiliateNick);

// Plain links between the sandbox's pages.
std::string ItemPageUrl(std::string_view siteRoot, const Item &item);
std::string ShopPageUrl(std::string_view siteRoot, const Seller &seller);

} // namespace velmora
