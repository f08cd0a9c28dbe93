#include "clients/TaobaoCats.h"

#include "clients/RecordTables.h"

#include <algorithm>

namespace {

using C = TaobaoCatsConditions;
using I = TaobaoCatsInfo;
using N = TaobaoCatsName;
using X = TaobaoCatsXML;

} // namespace

void TaobaoCatsTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.itemcats.get"},
                  {&C::sign_method, "md5"}});
    // Without ids and without a parent the request asks for the top-level categories.
    if (conditions.parent_cid.empty() && conditions.cids.empty()) {
        conditions.parent_cid = "0";
    }
    FillEmpty<N>(name,
                 {{&N::v, "v"},
                  {&N::cids, "cids"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::fields, "fields"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::parent_cid, "parent_cid"},
                  {&N::sign_method, "sign_method"}});
    FillEmpty<I>(info,
                 {{&I::cid, "cid"},
                  {&I::name, "name"},
                  {&I::status, "status"},
                  {&I::is_parent, "is_parent"},
                  {&I::parent_cid, "parent_cid"},
                  {&I::sort_order, "sort_order"}});
    FillEmpty<X>(xml, {{&X::item_cat, "item_cat"}, {&X::item_cats, "item_cats"}});
}

std::vector<RequestParam> TaobaoCatsTraits::Params(const Conditions &conditions,
                                                   const Info &info,
                                                   const Name &name,
                                                   const XML &,
                                                   std::string_view timestamp)
{
    const std::string fields = JoinFields<I>(
            info, {&I::cid, &I::name, &I::status, &I::is_parent, &I::parent_cid, &I::sort_order});
    // cids and parent_cid go out on every request, also while empty.
    return CollectParams<C, N>(
            {
                    {&N::cids, &C::cids, ValueKind::Plain},
                    {&N::fields, nullptr, ValueKind::Fields},
                    {&N::format, &C::format, ValueKind::Plain},
                    {&N::method, &C::method, ValueKind::Plain},
                    {&N::parent_cid, &C::parent_cid, ValueKind::Plain},
                    {&N::sign_method, &C::sign_method, ValueKind::Plain},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, ValueKind::Plain},
            },
            conditions,
            name,
            fields,
            timestamp);
}

void TaobaoCatsTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const XmlNode list = root.ChildByName(xml.item_cats);
    // Categories past the table's end are dropped: the request sets no limit.
    const std::size_t count = std::min(list.ChildCount(), result.size());
    for (std::size_t i = 0; i < count; ++i) {
        ReadFields<I>(
                list.Child(i),
                info,
                result[i],
                {&I::cid, &I::name, &I::status, &I::is_parent, &I::parent_cid, &I::sort_order});
    }
}
