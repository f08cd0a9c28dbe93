#include "clients/TaobaoShop.h"

#include "clients/RecordTables.h"

namespace {

using C = TaobaoShopConditions;
using I = TaobaoShopInfo;
using N = TaobaoShopName;
using X = TaobaoShopXML;

} // namespace

void TaobaoShopTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.shop.get"},
                  {&C::sign_method, "md5"}});
    // desc and bulletin have no default: they are asked for only when configured.
    FillEmpty<I>(info,
                 {{&I::sid, "sid"},
                  {&I::cid, "cid"},
                  {&I::nick, "nick"},
                  {&I::title, "title"},
                  {&I::created, "created"},
                  {&I::pic_path, "pic_path"},
                  {&I::modified, "modified"}});
    FillEmpty<N>(name,
                 {{&N::v, "v"},
                  {&N::nick, "nick"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::fields, "fields"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::sign_method, "sign_method"}});
    FillEmpty<X>(xml, {{&X::shop, "shop"}});
}

std::vector<RequestParam> TaobaoShopTraits::Params(const Conditions &conditions,
                                                   const Info &info,
                                                   const Name &name,
                                                   const XML &,
                                                   std::string_view timestamp)
{
    const std::string fields = JoinFields<I>(info,
                                             {&I::sid,
                                              &I::cid,
                                              &I::nick,
                                              &I::desc,
                                              &I::title,
                                              &I::bulletin,
                                              &I::created,
                                              &I::pic_path,
                                              &I::modified});
    return CollectParams<C, N>(
            {
                    {&N::fields, nullptr, ValueKind::Fields},
                    {&N::format, &C::format, ValueKind::Plain},
                    {&N::method, &C::method, ValueKind::Plain},
                    {&N::nick, &C::nick, ValueKind::Text},
                    {&N::sign_method, &C::sign_method, ValueKind::Plain},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, ValueKind::Plain},
            },
            conditions,
            name,
            fields,
            timestamp);
}

void TaobaoShopTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const XmlNode shop = root.ChildByName(xml.shop);
    ReadFields<I>(shop,
                  info,
                  result,
                  {&I::sid, &I::cid, &I::nick, &I::title, &I::created, &I::pic_path, &I::modified});
    // Without a configured name these two keep what an earlier answer gave.
    if (!info.desc.empty()) {
        ReadFields<I>(shop, info, result, {&I::desc});
    }
    if (!info.bulletin.empty()) {
        ReadFields<I>(shop, info, result, {&I::bulletin});
    }
}
