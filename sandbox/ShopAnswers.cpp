/*
 * Answers the gateway's three shop methods: one shop's details by nick, affiliate links for a list
 * of shop ids, and a link for a keyword. Each method reads its parameters through RequiredValue
 * before it looks anything up. The shop and shop-link answers add only the fields the request's
 * fields list asks for. The shop-link rows go through RowsAnswer, which also gets the overflow
 * flag, the catalogue's sellers and kOverflowShops for the overflow fault.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/Links.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The overflow fault answers this many shops, more than the program's 11 rows.
constexpr std::size_t kOverflowShops = 12;

// The names passed to RequiredKnownFields for shop requests; AnswerShop adds its leaves in this
// same order.
constexpr std::array<std::string_view, 9> kShopFields{
        "sid", "cid", "nick", "title", "desc", "bulletin", "created", "pic_path", "modified"};

constexpr std::array<std::string_view, 4> kShopLinkFields{
        "user_id", "shop_title", "click_url", "commission_rate"};

// Builds one taobaoke_shop row for the seller, with each leaf present only when fields asks for
// it; ".00" is appended to the commission rate's text, so a rate of 5 reads 5.00.
XmlElement ShopLink(const AnswerRequest &request,
                    const Seller &seller,
                    const std::string &affiliateNick,
                    const std::vector<std::string> &fields)
{
    XmlElement element = XmlElement::Leaf("taobaoke_shop", {});
    const auto add = [&](const char *name, std::string value) {
        if (Asks(fields, name)) {
            element.AddLeaf(name, std::move(value));
        }
    };
    add("user_id", std::to_string(seller.userId));
    add("shop_title", seller.shopTitle);
    add("click_url", ShopClickUrl(request.siteRoot, seller, affiliateNick));
    add("commission_rate", std::to_string(seller.shopCommissionRate) + ".00");
    return element;
}

// Maps sids to sellers in the order given. An id with no seller is dropped, and so is a seller
// that is already taken, so "3,7,3" yields at most two shops.
std::vector<const Seller *> ShopsOf(const Catalogue &catalogue, const std::vector<long long> &sids)
{
    std::vector<const Seller *> shops;
    for (const long long sid : sids) {
        const Seller *seller = catalogue.FindSellerBySid(sid);
        if (seller && std::ranges::find(shops, seller) == shops.end()) {
            shops.push_back(seller);
        }
    }
    return shops;
}

} // namespace

XmlElement AnswerShop(const AnswerRequest &request)
{
    const std::string nick = RequiredValue(request.params, "nick");
    const std::vector<std::string> fields = RequiredKnownFields(request.params, kShopFields);
    const Seller *seller = request.catalogue.FindSellerByNick(nick);
    // An unknown nick is refused with kRemoteServiceError and "shop not exist", never with an
    // empty shop element.
    if (!seller) {
        throw GatewayError(GatewayCode::kRemoteServiceError, "shop not exist");
    }

    XmlElement answer;
    // shop refers into answer's children and is only used before answer is returned.
    XmlElement &shop = answer.Add(XmlElement::Leaf("shop", {}));
    const auto add = [&](const char *name, std::string value) {
        if (Asks(fields, name)) {
            shop.AddLeaf(name, std::move(value));
        }
    };
    add("sid", std::to_string(seller->sid));
    add("cid", std::to_string(seller->shopCid));
    add("nick", seller->nick);
    add("title", seller->shopTitle);
    add("desc", seller->shopDesc);
    add("bulletin", seller->shopBulletin);
    add("created", seller->shopCreated);
    // Built from the sid, so it names a picture that SiteContent's Picture serves under /pic/ as
    // shop<sid>.jpg.
    add("pic_path", "/pic/shop" + std::to_string(seller->sid) + ".jpg");
    add("modified", seller->shopModified);
    return answer;
}

XmlElement AnswerShopConversion(const AnswerRequest &request)
{
    const std::string affiliateNick = RequiredValue(request.params, "nick");
    // Only checks that sids is present; its value is parsed afterwards by IdList.
    RequiredValue(request.params, "sids");
    const std::vector<std::string> fields = RequiredKnownFields(request.params, kShopLinkFields);
    // ShopsOf's deduplicated shops are the rows; with request.overflow set, RowsAnswer also has
    // every seller of the catalogue and kOverflowShops to draw on.
    return RowsAnswer(
            "taobaoke_shops",
            ShopsOf(request.catalogue, IdList(request.params, "sids")),
            request.overflow,
            request.catalogue.Sellers(),
            kOverflowShops,
            [&](const Seller &seller) { return ShopLink(request, seller, affiliateNick, fields); });
}

// Needs q and nick, and answers one taobaoke_item holding only keyword_click_url; the keyword is
// never checked against the catalogue.
XmlElement AnswerKeywordLink(const AnswerRequest &request)
{
    const std::string keyword = RequiredValue(request.params, "q");
    const std::string affiliateNick = RequiredValue(request.params, "nick");
    XmlElement answer;
    answer.Add(XmlElement::Leaf("taobaoke_item", {}))
            .AddLeaf("keyword_click_url",
                     KeywordClickUrl(request.siteRoot, keyword, affiliateNick));
    return answer;
}

} // namespace velmora
