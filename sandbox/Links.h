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

// The sandbox's publisher id at today's affiliate program, mm_<member>_<site>_<adzone>: today's
// item search and link converter take its last number, the adzone, and no other.
inline constexpr std::string_view kPublisherId = "mm_10011550_40282_81426935";
inline constexpr std::string_view kAdzoneId = "81426935";

// Today's links, through the publisher id. linkRoot is the site root, or the site root without its
// scheme ("//127.0.0.1:<port>/") over https, as today's marketplace hands its addresses out.

// The item page: never shorter than kMinClickUrlLength.
std::string AffiliateItemUrl(std::string_view linkRoot, const Item &item);
// The item page with the item's coupon.
std::string CouponShareUrl(std::string_view linkRoot, const Item &item);
// The shop page, long and short.
std::string AffiliateShopUrl(std::string_view linkRoot, const Seller &seller);
std::string AffiliateShopShortUrl(std::string_view linkRoot, const Seller &seller);

// Plain links between the sandbox's pages.
std::string ItemPageUrl(std::string_view siteRoot, const Item &item);
std::string ShopPageUrl(std::string_view siteRoot, const Seller &seller);

} // namespace velmora
