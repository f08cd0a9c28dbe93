#include "sandbox/GatewayMethods.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr std::array<GatewayMethod, 6> kMethods{{
        {"taobao.taobaoke.items.get", "taobaoke_items_get_response", &AnswerItemSearch},
        {"taobao.users.get", "users_get_response", &AnswerUsers},
        {"taobao.itemcats.get", "itemcats_get_response", &AnswerCategories},
        {"taobao.shop.get", "shop_get_response", &AnswerShop},
        {"taobao.taobaoke.shops.convert", "taobaoke_shops_convert_response", &AnswerShopConversion},
        {"taobao.taobaoke.listurl.get", "taobaoke_listurl_get_response", &AnswerKeywordLink},
}};

} // namespace

std::span<const GatewayMethod> GatewayMethods()
{
    return kMethods;
}

const GatewayMethod *FindGatewayMethod(std::string_view name)
{
    const auto found = std::ranges::find(kMethods, name, &GatewayMethod::name);
    return found == kMethods.end() ? nullptr : &*found;
}

} // namespace velmora
