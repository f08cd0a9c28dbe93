/*
 * Maps each gateway method name to its response element, its answer function and the formats it
 * offers, with one fixed table per dialect. A lookup is an exact name match in the dialect's
 * table. Today's table keeps five names of 2010 but routes them to AnswerRetired, while
 * taobao.itemcats.get keeps its working answer and gains JSON.
 */
#include "sandbox/GatewayMethods.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr auto kXml = AnswerFormats::Xml;
constexpr auto kBoth = AnswerFormats::XmlOrJson;

// Every method of 2010 answers only in XML.
constexpr std::array<GatewayMethod, 6> kMethodsOf2010{{
        {"taobao.taobaoke.items.get", "taobaoke_items_get_response", &AnswerItemSearch, kXml},
        {"taobao.users.get", "users_get_response", &AnswerUsers, kXml},
        {"taobao.itemcats.get", "itemcats_get_response", &AnswerCategories, kXml},
        {"taobao.shop.get", "shop_get_response", &AnswerShop, kXml},
        {"taobao.taobaoke.shops.convert",
         "taobaoke_shops_convert_response",
         &AnswerShopConversion,
         kXml},
        {"taobao.taobaoke.listurl.get", "taobaoke_listurl_get_response", &AnswerKeywordLink, kXml},
}};

// The upgrade search offers only JSON. The last five entries are 2010's retired methods under
// their old names and response elements.
constexpr std::array<GatewayMethod, 9> kMethodsOfToday{{
        {"taobao.tbk.dg.material.optional",
         "tbk_dg_material_optional_response",
         &AnswerMaterialSearch,
         kBoth},
        {"taobao.tbk.dg.material.optional.upgrade",
         "tbk_dg_material_optional_upgrade_response",
         &AnswerMaterialSearchUpgrade,
         AnswerFormats::Json},
        {"taobao.tbk.dg.general.link.convert",
         "tbk_dg_general_link_convert_response",
         &AnswerLinkConversion,
         kBoth},
        {"taobao.itemcats.get", "itemcats_get_response", &AnswerCategories, kBoth},
        {"taobao.taobaoke.items.get", "taobaoke_items_get_response", &AnswerRetired, kBoth},
        {"taobao.users.get", "users_get_response", &AnswerRetired, kBoth},
        {"taobao.shop.get", "shop_get_response", &AnswerRetired, kBoth},
        {"taobao.taobaoke.shops.convert", "taobaoke_shops_convert_response", &AnswerRetired, kBoth},
        {"taobao.taobaoke.listurl.get", "taobaoke_listurl_get_response", &AnswerRetired, kBoth},
}};

} // namespace

std::span<const GatewayMethod> GatewayMethods(Dialect dialect)
{
    // Any dialect other than Today falls back to the 2010 table.
    if (dialect == Dialect::Today) {
        return kMethodsOfToday;
    }
    return kMethodsOf2010;
}

const GatewayMethod *FindGatewayMethod(std::string_view name, Dialect dialect)
{
    const std::span<const GatewayMethod> methods = GatewayMethods(dialect);
    // This is a linear search for an exact, case-sensitive name. The pointer refers into a static
    // table, so it stays valid for the program's lifetime.
    const auto found = std::ranges::find(methods, name, &GatewayMethod::name);
    return found == methods.end() ? nullptr : &*found;
}

} // namespace velmora
