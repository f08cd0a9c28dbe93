#include "clients/TaobaokeListurl.h"

#include "clients/RecordTables.h"

namespace {

using C = TaobaokeListurlConditions;
using I = TaobaokeListurlInfo;
using N = TaobaokeListurlName;
using X = TaobaokeListurlXML;

} // namespace

void TaobaokeListurlTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.taobaoke.listurl.get"},
                  {&C::sign_method, "md5"}});
    FillEmpty<I>(info, {{&I::keyword_click_url, "keyword_click_url"}});
    FillEmpty<N>(name,
                 {{&N::q, "q"},
                  {&N::v, "v"},
                  {&N::nick, "nick"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::sign_method, "sign_method"}});
    FillEmpty<X>(xml, {{&X::taobaoke_item, "taobaoke_item"}});
}

std::vector<RequestParam> TaobaokeListurlTraits::Params(const Conditions &conditions,
                                                        const Info &,
                                                        const Name &name,
                                                        const XML &,
                                                        std::string_view timestamp)
{
    // This method takes no fields list.
    return CollectParams<C, N>(
            {
                    {&N::format, &C::format, ValueKind::Plain},
                    {&N::method, &C::method, ValueKind::Plain},
                    {&N::nick, &C::nick, ValueKind::Text},
                    {&N::q, &C::q, ValueKind::Text},
                    {&N::sign_method, &C::sign_method, ValueKind::Plain},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, ValueKind::Plain},
            },
            conditions,
            name,
            {},
            timestamp);
}

void TaobaokeListurlTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    result.keyword_click_url =
            root.ChildByName(xml.taobaoke_item).ChildByName(info.keyword_click_url).Text();
}
