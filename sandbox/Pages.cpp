/*
 * Builds the sandbox's HTML pages (home, item, shop and search) from the catalogue, each wrapped
 * by Frame into one complete document. The item and shop pages return nothing for an unknown id.
 * The shop and search pages share ItemList for their item lists. Every link is built on
 * m_siteRoot, and every catalogue text is passed through EscapeXml before it goes into the markup.
 */
#include "sandbox/Pages.h"

#include "sandbox/Badges.h"
#include "sandbox/ItemSearch.h"
#include "sandbox/Links.h"
#include "sandbox/XmlAnswer.h"

#include <algorithm>

namespace velmora {

namespace {

// The shop page lists only the first this many of the seller's items, in catalogue order; later
// ones are left out.
constexpr std::size_t kItemsPerPage = 40;

// Only the title is escaped here; the body is inserted as it is, so callers must escape what they
// put into it.
std::string Frame(std::string_view title, std::string_view body)
{
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    page += EscapeXml(title);
    page += "</title><style>body{font:14px sans-serif;margin:24px;color:#333}"
            "h1{font-size:20px;color:#f40}.price{color:#f40;font-weight:bold}"
            "li{margin:6px 0}.note{color:#888;font-size:12px}</style></head><body>";
    page += body;
    page += "<p class=\"note\">Velmora sandbox marketplace: a local stand-in for trying a build."
            "</p></body></html>\n";
    return page;
}

// Equal parts are written once (state "北京", city "北京" gives "北京"); otherwise they are joined with
// no separator (state "浙江", city "杭州" gives "浙江杭州").
std::string Location(const Seller &seller)
{
    return seller.state == seller.city ? seller.city : seller.state + seller.city;
}

} // namespace

// Keeps a reference to the catalogue, which must outlive this object.
Pages::Pages(const Catalogue &catalogue, std::string siteRoot, std::string configPath)
    : m_catalogue(catalogue)
    , m_siteRoot(std::move(siteRoot))
    , m_configPath(std::move(configPath))
{}

std::string Pages::HomeHtml() const
{
    std::string body = "<h1>Velmora publisher (sandbox)</h1>"
                       "<p>This is the publisher's web site of the sandbox marketplace.</p><ul>";
    // The configuration path is appended to the root directly, so it must not start with "/" or
    // the link gets a doubled slash.
    body += "<li><a href=\"" + EscapeXml(m_siteRoot + m_configPath)
            + "\">configuration document</a></li>";
    body += "<li><a href=\"" + EscapeXml(m_siteRoot)
            + "search?q=%E6%89%8B%E6%9C%BA\">search 手机</a></li>";
    body += "<li><a href=\"" + EscapeXml(m_siteRoot)
            + "newrank/s_crown_5.gif\">a credit badge</a></li></ul>";
    return Frame("Velmora publisher", body);
}

std::optional<std::string> Pages::ItemHtml(long long iid) const
{
    const Item *item = m_catalogue.FindItem(iid);
    if (!item) {
        return std::nullopt;
    }
    const Seller &seller = m_catalogue.SellerOf(*item);
    std::string body = "<h1>" + EscapeXml(item->title) + "</h1>";
    // The picture address is PicUrl plus the same suffix the program appends when it shows an
    // item's picture.
    body += "<p><img width=\"160\" height=\"160\" alt=\"\" src=\""
            + EscapeXml(PicUrl(m_siteRoot, *item) + std::string(kPictureSuffix)) + "\"></p>";
    body += "<p>价格：<span class=\"price\">" + CentsText(item->priceCents) + "</span> 元</p>";
    // The seller's credit badge is named by BadgeFileName from its level and served under
    // newrank/.
    body += "<p>卖家：<a href=\"" + EscapeXml(ShopPageUrl(m_siteRoot, seller)) + "\">"
            + EscapeXml(seller.nick) + "</a> <img alt=\"\" src=\"" + EscapeXml(m_siteRoot)
            + "newrank/" + std::string(BadgeFileName(seller.level)) + "\"></p>";
    body += "<p>所在地：" + EscapeXml(Location(seller)) + "</p>";
    body += "<p>已售 " + std::to_string(item->commissionNum) + " 件</p>";
    return Frame(item->title, body);
}

std::optional<std::string> Pages::ShopHtml(long long sid) const
{
    const Seller *seller = m_catalogue.FindSellerBySid(sid);
    if (!seller) {
        return std::nullopt;
    }
    std::vector<const Item *> items;
    for (const Item &item : m_catalogue.Items()) {
        // Sellers are matched by address, not by value. The loop still runs over the whole
        // catalogue once the page is full.
        if (&m_catalogue.SellerOf(item) == seller && items.size() < kItemsPerPage) {
            items.push_back(&item);
        }
    }
    std::string body = "<h1>" + EscapeXml(seller->shopTitle) + "</h1>";
    body += "<p>掌柜：" + EscapeXml(seller->nick) + " <img alt=\"\" src=\"" + EscapeXml(m_siteRoot)
            + "newrank/" + std::string(BadgeFileName(seller->level)) + "\"></p>";
    body += "<p>所在地：" + EscapeXml(Location(*seller)) + "</p>";
    body += "<p>" + EscapeXml(seller->shopBulletin) + "</p>";
    body += ItemList(items);
    return Frame(seller->shopTitle, body);
}

std::string Pages::SearchHtml(std::string_view keyword) const
{
    ItemQuery query;
    query.words = {std::string(keyword)};
    // An empty keyword leaves the query with no words at all, rather than with one empty word.
    if (keyword.empty()) {
        query.words.clear();
    }
    // Results are sorted by commissionNum, highest first: the same count the item page shows as
    // sold.
    query.sort = "commissionNum_desc";
    const ItemPage page = SearchItems(m_catalogue, query);
    std::string body = "<h1>搜索：" + EscapeXml(keyword) + "</h1>";
    body += "<p>共 " + std::to_string(page.totalResults) + " 件宝贝</p>";
    body += ItemList(page.items);
    return Frame(std::string("搜索 ") + std::string(keyword), body);
}

std::string Pages::ItemList(const std::vector<const Item *> &items) const
{
    std::string list = "<ul>";
    for (const Item *item : items) {
        list += "<li><a href=\"" + EscapeXml(ItemPageUrl(m_siteRoot, *item)) + "\">"
                + EscapeXml(item->title) + "</a> <span class=\"price\">"
                + CentsText(item->priceCents) + "</span></li>";
    }
    list += "</ul>";
    return list;
}

} // namespace velmora
