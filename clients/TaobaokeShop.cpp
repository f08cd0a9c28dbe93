#include "clients/TaobaokeShop.h"

#include "clients/RecordTables.h"

#include <algorithm>

namespace {

using C = TaobaokeShopConditions;
using I = TaobaokeShopInfo;
using N = TaobaokeShopName;
using X = TaobaokeShopXML;

} // namespace

void TaobaokeShopTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.taobaoke.shops.convert"},
                  {&C::sign_method, "md5"}});
    FillEmpty<I>(info,
                 {{&I::user_id, "user_id"},
                  {&I::click_url, "click_url"},
                  {&I::shop_title, "shop_title"},
                  {&I::commission_rate, "commission_rate"}});
    FillEmpty<N>(name,
                 {{&N::v, "v"},
                  {&N::nick, "nick"},
                  {&N::sids, "sids"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::fields, "fields"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::sign_method, "sign_method"}});
    FillEmpty<X>(xml,
                 {{&X::taobaoke_shop, "taobaoke_shop"}, {&X::taobaoke_shops, "taobaoke_shops"}});
}

std::vector<RequestParam> TaobaokeShopTraits::Params(const Conditions &conditions,
                                                     const Info &info,
                                                     const Name &name,
                                                     const XML &,
                                                     std::string_view timestamp)
{
    const std::string fields =
            JoinFields<I>(info, {&I::user_id, &I::shop_title, &I::click_url, &I::commission_rate});
    return CollectParams<C, N>(
            {
                    {&N::fields, nullptr, ValueKind::Fields},
                    {&N::format, &C::format, ValueKind::Plain},
                    {&N::method, &C::method, ValueKind::Plain},
                    {&N::nick, &C::nick, ValueKind::Text},
                    {&N::sids, &C::sids, ValueKind::Plain},
                    {&N::sign_method, &C::sign_method, ValueKind::Plain},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, ValueKind::Plain},
            },
            conditions,
            name,
            fields,
            timestamp);
}

void TaobaokeShopTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const XmlNode list = root.ChildByName(xml.taobaoke_shops);
    // Items past the table's end are dropped.
    const std::size_t count = std::min(list.ChildCount(), result.size());
    for (std::size_t i = 0; i < count; ++i) {
        ReadFields<I>(list.Child(i),
                      info,
                      result[i],
                      {&I::user_id, &I::click_url, &I::commission_rate, &I::shop_title});
    }
}
