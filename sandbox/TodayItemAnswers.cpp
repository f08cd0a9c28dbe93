/*
 * Answers today's two material-search methods, one with flat rows and one with rows split into
 * nested objects. Both go through MaterialAnswer, which refuses a foreign adzone or a request with
 * neither q nor cat before it parses the query and searches the catalogue. It then puts
 * total_results ahead of the lists that RowsAnswer built. Each row's prices, rating and links are
 * computed from the item and its seller.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/ItemSearch.h"
#include "sandbox/Links.h"
#include "sandbox/TodayArguments.h"

namespace velmora {

namespace {

// The overflow fault answers this many items on a page, more than the program's 41 rows.
constexpr std::size_t kOverflowItems = 45;

// Store ratings run from 0 to 50000; the sandbox's follow the seller's credit level.
long long ShopDsr(const Seller &seller)
{
    // A seller of level 5 rates 44000 + 1500 = 45500.
    return 44000 + 300LL * seller.level;
}

// The price before the discount, in whole yuan above the price.
long long ReservePriceCents(const Item &item)
{
    // 125% of the price, rounded up to whole yuan: 1999 cents gives 9995 / 4 = 2498, plus 99 makes
    // 2597, divided by 100 is 25, so 2500 cents.
    return (item.priceCents * 5 / 4 + 99) / 100 * 100;
}

std::string ProvCity(const Seller &seller)
{
    // Equal state and city show the name once; otherwise they are joined as "state city".
    return seller.state == seller.city ? seller.city : seller.state + " " + seller.city;
}

XmlElement FlatRow(const AnswerRequest &request, const Item &item)
{
    const Seller &seller = request.catalogue.SellerOf(item);
    XmlElement row = XmlElement::Leaf("map_data", {});
    row.AddNumber("item_id", item.iid);
    row.AddLeaf("title", item.title);
    row.AddLeaf("pict_url", PicUrl(request.linkRoot, item));
    row.AddLeaf("zk_final_price", CentsText(item.priceCents));
    row.AddLeaf("reserve_price", CentsText(ReservePriceCents(item)));
    row.AddLeaf("nick", seller.nick);
    row.AddNumber("seller_id", seller.userId);
    row.AddLeaf("shop_title", seller.shopTitle);
    row.AddLeaf("provcity", ProvCity(seller));
    row.AddNumber("user_type", seller.IsMall() ? 1 : 0);
    row.AddNumber("volume", item.commissionNum);
    row.AddNumber("shop_dsr", ShopDsr(seller));
    row.AddLeaf("url", AffiliateItemUrl(request.linkRoot, item));
    // An item without a coupon carries neither coupon field.
    if (item.CouponCents() > 0) {
        row.AddLeaf("coupon_amount", CentsText(item.CouponCents()));
        row.AddLeaf("coupon_share_url", CouponShareUrl(request.linkRoot, item));
    }
    return row;
}

// Unlike FlatRow, this row has no nick, shop_dsr or coupon_amount, and its item link is named
// click_url.
XmlElement NestedRow(const AnswerRequest &request, const Item &item)
{
    const Seller &seller = request.catalogue.SellerOf(item);
    XmlElement row = XmlElement::Leaf("map_data", {});
    row.AddNumber("item_id", item.iid);
    XmlElement &basic = row.Add(XmlElement::Object("item_basic_info"));
    basic.AddLeaf("title", item.title);
    basic.AddLeaf("pict_url", PicUrl(request.linkRoot, item));
    basic.AddNumber("seller_id", seller.userId);
    basic.AddLeaf("shop_title", seller.shopTitle);
    basic.AddLeaf("provcity", ProvCity(seller));
    basic.AddNumber("user_type", seller.IsMall() ? 1 : 0);
    basic.AddNumber("volume", item.commissionNum);
    XmlElement &price = row.Add(XmlElement::Object("price_promotion_info"));
    price.AddLeaf("reserve_price", CentsText(ReservePriceCents(item)));
    price.AddLeaf("zk_final_price", CentsText(item.priceCents));
    // With no coupon, this equals zk_final_price.
    price.AddLeaf("final_promotion_price", CentsText(item.priceCents - item.CouponCents()));
    XmlElement &publish = row.Add(XmlElement::Object("publish_info"));
    publish.AddLeaf("click_url", AffiliateItemUrl(request.linkRoot, item));
    if (item.CouponCents() > 0) {
        publish.AddLeaf("coupon_share_url", CouponShareUrl(request.linkRoot, item));
    }
    return row;
}

// Today's gateway needs a keyword or a category to search at all.
void RequireKeywordOrCategory(const QueryParams &params)
{
    // Either q or cat alone is enough; only a request where both are empty is refused.
    if (ParamValue(params, "q").empty() && ParamValue(params, "cat").empty()) {
        throw ServiceRefusal("q和cat不能同时为空，请至少传入一个");
    }
}

template <class MakeRow>
XmlElement MaterialAnswer(const AnswerRequest &request, MaterialSearch search, MakeRow makeRow)
{
    // The adzone is checked first, so a request that fails both checks is refused for its adzone.
    RequireOurAdzone(request.params);
    RequireKeywordOrCategory(request.params);
    const ItemQuery query = ParseMaterialQuery(request.params, search);
    const ItemPage page = SearchItems(request.catalogue, query);
    // Rows come from the search's page, while the overflow fault draws on the catalogue's items up
    // to kOverflowItems.
    XmlElement rows = RowsAnswer("result_list",
                                 page.items,
                                 request.overflow,
                                 request.catalogue.Items(),
                                 kOverflowItems,
                                 [&](const Item &item) { return makeRow(request, item); });
    XmlElement answer;
    // Taken from the search, not counted from the rows, so the overflow fault's extra rows leave
    // it unchanged.
    answer.AddNumber("total_results", static_cast<long long>(page.totalResults));
    // RowsAnswer's lists are moved out of its wrapper element so they sit beside total_results in
    // the answer.
    for (XmlElement &list : rows.children) {
        answer.Add(std::move(list));
    }
    return answer;
}

} // namespace

// The two methods differ only in the MaterialSearch kind given to ParseMaterialQuery and in their
// row builder.
XmlElement AnswerMaterialSearch(const AnswerRequest &request)
{
    return MaterialAnswer(request, MaterialSearch::Flat, &FlatRow);
}

XmlElement AnswerMaterialSearchUpgrade(const AnswerRequest &request)
{
    return MaterialAnswer(request, MaterialSearch::Upgrade, &NestedRow);
}

} // namespace velmora
