/*
 * Answers the link-conversion method with one shop link row per distinct seller that the catalogue
 * knows from seller_id_list, and answers a retired method with a fixed permission error.
 * AnswerLinkConversion checks the adzone and the required list, resolves the ids to sellers, and
 * hands them to RowsAnswer with the overflow flag and the whole seller list. It then moves the
 * resulting lists under a data object. Each row nests a link_info_dto carrying the seller id, the
 * material type, and the long and short affiliate URLs built from the request's link root.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/Links.h"
#include "sandbox/TodayArguments.h"

#include <algorithm>

namespace velmora {

namespace {

// The overflow fault answers this many shop links, more than the program's 11 rows.
constexpr std::size_t kOverflowShops = 12;

// Material type 2 is a shop, as the converter numbers what it converted.
constexpr long long kShopMaterial = 2;

// The converter names both the list and its rows shop_url_list, as the marketplace's answers do.
XmlElement ShopLinkRow(const AnswerRequest &request, const Seller &seller)
{
    XmlElement row = XmlElement::Leaf("shop_url_list", {});
    XmlElement &link = row.Add(XmlElement::Object("link_info_dto"));
    link.AddLeaf("seller_id", std::to_string(seller.userId));
    link.AddNumber("material_type", kShopMaterial);
    link.AddLeaf("cps_long_url", AffiliateShopUrl(request.linkRoot, seller));
    link.AddLeaf("cps_short_url", AffiliateShopShortUrl(request.linkRoot, seller));
    return row;
}

std::vector<const Seller *> SellersOf(const Catalogue &catalogue,
                                      const std::vector<long long> &userIds)
{
    std::vector<const Seller *> sellers;
    for (const long long userId : userIds) {
        const Seller *seller = catalogue.FindSellerByUserId(userId);
        // Ids naming no seller are dropped, and a seller named twice is kept once, in first-seen
        // order; ids 7, 9, 7 with only 7 known give one row.
        if (seller && std::ranges::find(sellers, seller) == sellers.end()) {
            sellers.push_back(seller);
        }
    }
    return sellers;
}

} // namespace

XmlElement AnswerLinkConversion(const AnswerRequest &request)
{
    RequireOurAdzone(request.params);
    // Its value is discarded here; the ids themselves are read below by IdList.
    RequiredValue(request.params, "seller_id_list");
    XmlElement rows =
            RowsAnswer("shop_url_list",
                       SellersOf(request.catalogue, IdList(request.params, "seller_id_list")),
                       request.overflow,
                       request.catalogue.Sellers(),
                       kOverflowShops,
                       [&](const Seller &seller) { return ShopLinkRow(request, seller); });
    XmlElement answer;
    XmlElement &data = answer.Add(XmlElement::Object("data"));
    // Each list RowsAnswer produced is moved under data, so the answer's root holds data alone.
    for (XmlElement &list : rows.children) {
        data.Add(std::move(list));
    }
    return answer;
}

XmlElement AnswerRetired(const AnswerRequest &)
{
    // Every call fails with the same worded error without reading the request.
    throw GatewayError::Worded(GatewayCode::kInsufficientIsvPermissions,
                               "Insufficient isv permissions",
                               "isv.permission-api-package-limit",
                               "关联的包中不允许访问该API");
}

} // namespace velmora
