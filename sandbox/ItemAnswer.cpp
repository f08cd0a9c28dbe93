/*
 * Answers taobao.taobaoke.items.get. It requires nick and either cid or keyword, resolves the
 * requested fields against a fixed table, searches the catalogue, and emits one taobaoke_item per
 * found item with the fields in request order, followed by total_results. Each field's text comes
 * from a function in kItemFields that reads the item and, through ItemContext, its seller, the
 * site root, the affiliate nick or the search words. Argument problems surface as GatewayError 40
 * or 41 before any search runs.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/ItemSearch.h"
#include "sandbox/Links.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The overflow fault answers this many items on a page, more than the program's 41 rows.
constexpr std::size_t kOverflowItems = 45;

// Holds only references, so it must not outlive the request values and query it is built from in
// AnswerItemSearch.
struct ItemContext
{
    const Catalogue &catalogue;
    const std::string &siteRoot;
    const std::string &affiliateNick;
    const std::vector<std::string> &words;
};

using ItemValue = std::string (*)(const ItemContext &context, const Item &item);

struct ItemField
{
    std::string_view name;
    ItemValue value;
};

// The table's order does not affect the answer. Rows list their fields in the order the request
// names them.
constexpr std::array<ItemField, 14> kItemFields{{
        {"iid",
         [](const ItemContext &, const Item &item) {
             return std::to_string(item.iid);
         }},
        {"num_iid",
         [](const ItemContext &, const Item &item) {
             // num_iid carries the same value as iid.
             return std::to_string(item.iid);
         }},
        {"title",
         [](const ItemContext &context, const Item &item) {
             // The title is passed through HighlightWords together with the search words from the
             // query.
             return HighlightWords(item.title, context.words);
         }},
        {"nick",
         [](const ItemContext &context, const Item &item) {
             return context.catalogue.SellerOf(item).nick;
         }},
        {"pic_url",
         [](const ItemContext &context, const Item &item) {
             return PicUrl(context.siteRoot, item);
         }},
        {"price",
         [](const ItemContext &, const Item &item) {
             return CentsText(item.priceCents);
         }},
        {"click_url",
         [](const ItemContext &context, const Item &item) {
             return ItemClickUrl(context.siteRoot, item, context.affiliateNick);
         }},
        {"commission",
         [](const ItemContext &, const Item &item) {
             return CentsText(item.CommissionCents());
         }},
        {"commission_rate",
         [](const ItemContext &, const Item &item) {
             // The rate is scaled by 100 so that it passes through CentsText like an amount in
             // cents. For example, a rate of 5 is passed as 500.
             return CentsText(item.commissionRate * 100LL);
         }},
        {"commission_num",
         [](const ItemContext &, const Item &item) {
             return std::to_string(item.commissionNum);
         }},
        {"commission_volume",
         [](const ItemContext &, const Item &item) {
             return CentsText(item.CommissionVolumeCents());
         }},
        {"seller_credit_score",
         [](const ItemContext &context, const Item &item) {
             return std::to_string(context.catalogue.SellerOf(item).score);
         }},
        {"item_location",
         [](const ItemContext &context, const Item &item) {
             const Seller &seller = context.catalogue.SellerOf(item);
             // When state and city are equal only one is given. For example, "Shanghai"/"Shanghai"
             // gives "Shanghai", while "Zhejiang"/"Hangzhou" gives "Zhejiang Hangzhou".
             return seller.state == seller.city ? seller.city : seller.state + " " + seller.city;
         }},
        {"shop_click_url",
         [](const ItemContext &context, const Item &item) {
             return ShopClickUrl(
                     context.siteRoot, context.catalogue.SellerOf(item), context.affiliateNick);
         }},
}};

// Unknown names are dropped silently and a name requested twice appears twice. The result follows
// the request's order.
std::vector<const ItemField *> KnownFields(const std::vector<std::string> &names)
{
    std::vector<const ItemField *> fields;
    for (const std::string &name : names) {
        const auto found = std::ranges::find(kItemFields, name, &ItemField::name);
        if (found != kItemFields.end()) {
            fields.push_back(&*found);
        }
    }
    // Only a list with no known name at all is refused, with 41 for fields.
    if (fields.empty()) {
        throw GatewayError(GatewayCode::kInvalidArguments, "fields");
    }
    return fields;
}

void RequireCategoryOrKeyword(const QueryParams &params)
{
    // An empty value counts as absent. Either cid or keyword alone is enough.
    if (ParamValue(params, "cid").empty() && ParamValue(params, "keyword").empty()) {
        throw GatewayError(GatewayCode::kMissingArguments, "cid,keyword");
    }
}

} // namespace

XmlElement AnswerItemSearch(const AnswerRequest &request)
{
    // Arguments are checked in this order, so a request missing several of them is refused for the
    // first: nick, then cid/keyword, then fields.
    const std::string affiliateNick = RequiredValue(request.params, "nick");
    RequireCategoryOrKeyword(request.params);
    const std::vector<const ItemField *> fields = KnownFields(RequiredFields(request.params));
    const ItemQuery query = ParseItemQuery(request.params);
    const ItemPage page = SearchItems(request.catalogue, query);
    const ItemContext context{request.catalogue, request.siteRoot, affiliateNick, query.words};
    // The overflow flag, the catalogue's full item list and kOverflowItems go to RowsAnswer along
    // with the page, for the overflow fault's oversized page.
    XmlElement answer = RowsAnswer("taobaoke_items",
                                   page.items,
                                   request.overflow,
                                   request.catalogue.Items(),
                                   kOverflowItems,
                                   [&](const Item &item) {
                                       // Each row starts empty and gains one leaf per requested
                                       // field, in request order.
                                       XmlElement element = XmlElement::Leaf("taobaoke_item", {});
                                       for (const ItemField *field : fields) {
                                           element.AddLeaf(std::string(field->name),
                                                           field->value(context, item));
                                       }
                                       return element;
                                   });
    // total_results is the search's total count, not the number of rows in this answer.
    answer.AddLeaf("total_results", std::to_string(page.totalResults));
    return answer;
}

} // namespace velmora
