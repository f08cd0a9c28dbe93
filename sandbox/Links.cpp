/*
 * Builds the URLs an answer carries: plain item, shop and picture pages under a site root, and two
 * kinds of signed links. Click URLs carry the pid kPid, the affiliate's nick as unid and an MD5
 * signature e. Publisher links sit under a link root and are signed with kPublisherId. Every
 * signature is the MD5 hex of a seed, a bar, and the nick or the publisher id, so the same item
 * and affiliate always give the same link. Publisher links other than the short shop link are
 * padded to at least kMinClickUrlLength.
 */
#include "sandbox/Links.h"

#include "common/Md5.h"
#include "common/PercentCoding.h"

namespace velmora {

namespace {

constexpr std::string_view kPid = "mm_10011550_0_0";

std::string Affiliate(std::string_view affiliateNick, std::string_view seed)
{
    // The nick is percent-encoded in unid but enters the signature as raw bytes.
    return "&pid=" + std::string(kPid) + "&unid=" + EncodeUnsafeBytes(affiliateNick)
            + "&e=" + Md5Hex(std::string(seed) + "|" + std::string(affiliateNick));
}

std::string ThroughPublisher(std::string_view seed)
{
    return "&pid=" + std::string(kPublisherId)
            + "&e=" + Md5Hex(std::string(seed) + "|" + std::string(kPublisherId));
}

// Padded as the marketplace's long links are, so that the program tells them from its own.
std::string AtLeastClickUrlLength(std::string url)
{
    if (url.size() < kMinClickUrlLength) {
        // Makes one append of "&spm=" and the MD5 of the URL so far, so the padding depends only
        // on that URL.
        url += "&spm=" + Md5Hex(url);
    }
    return url;
}

} // namespace

std::string PicUrl(std::string_view siteRoot, const Item &item)
{
    return std::string(siteRoot) + "pic/" + std::to_string(item.iid) + ".jpg";
}

std::string
ItemClickUrl(std::string_view siteRoot, const Item &item, std::string_view affiliateNick)
{
    const std::string iid = std::to_string(item.iid);
    // Signed with the decimal iid as the seed.
    std::string url = std::string(siteRoot) + "item?id=" + iid + Affiliate(affiliateNick, iid);
    if (url.size() < kMinClickUrlLength) {
        url += "&spm=" + Md5Hex(url);
    }
    return url;
}

std::string
ShopClickUrl(std::string_view siteRoot, const Seller &seller, std::string_view affiliateNick)
{
    const std::string sid = std::to_string(seller.sid);
    return std::string(siteRoot) + "shop?sid=" + sid + Affiliate(affiliateNick, sid);
}

std::string
KeywordClickUrl(std::string_view siteRoot, std::string_view keyword, std::string_view affiliateNick)
{
    // The query and unid are encoded, while the signature seed is the raw keyword.
    return std::string(siteRoot) + "search?q=" + EncodeUnsafeBytes(keyword)
            + Affiliate(affiliateNick, keyword);
}

std::string AffiliateItemUrl(std::string_view linkRoot, const Item &item)
{
    const std::string iid = std::to_string(item.iid);
    return AtLeastClickUrlLength(std::string(linkRoot) + "item?id=" + iid + ThroughPublisher(iid));
}

std::string CouponShareUrl(std::string_view linkRoot, const Item &item)
{
    const std::string iid = std::to_string(item.iid);
    // The coupon is written in whole units, rounded down: a coupon of 550 cents writes 5. The
    // "coupon|" prefix gives this link a different signature from the plain item link.
    return AtLeastClickUrlLength(std::string(linkRoot) + "item?id=" + iid
                                 + "&coupon=" + std::to_string(item.CouponCents() / 100)
                                 + ThroughPublisher("coupon|" + iid));
}

std::string AffiliateShopUrl(std::string_view linkRoot, const Seller &seller)
{
    const std::string sid = std::to_string(seller.sid);
    return AtLeastClickUrlLength(std::string(linkRoot) + "shop?sid=" + sid + ThroughPublisher(sid));
}

std::string AffiliateShopShortUrl(std::string_view linkRoot, const Seller &seller)
{
    // Carries the publisher id but has no signature and no padding.
    return std::string(linkRoot) + "shop?sid=" + std::to_string(seller.sid)
            + "&pid=" + std::string(kPublisherId);
}

std::string ItemPageUrl(std::string_view siteRoot, const Item &item)
{
    return std::string(siteRoot) + "item?id=" + std::to_string(item.iid);
}

std::string ShopPageUrl(std::string_view siteRoot, const Seller &seller)
{
    return std::string(siteRoot) + "shop?sid=" + std::to_string(seller.sid);
}

} // namespace velmora
