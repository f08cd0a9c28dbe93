#include "sandbox/Links.h"

#include "clients/Md5.h"
#include "clients/SignedRequest.h"

namespace velmora {

namespace {

constexpr std::string_view kPid = "mm_10011550_0_0";

std::string Affiliate(std::string_view affiliateNick, std::string_view seed)
{
    return "&pid=" + std::string(kPid) + "&unid=" + EncodeUnsafeBytes(affiliateNick)
            + "&e=" + Md5Hex(std::string(seed) + "|" + std::string(affiliateNick));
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
    return std::string(siteRoot) + "search?q=" + EncodeUnsafeBytes(keyword)
            + Affiliate(affiliateNick, keyword);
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
