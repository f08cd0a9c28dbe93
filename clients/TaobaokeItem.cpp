#include "clients/TaobaokeItem.h"

#include "clients/RecordTables.h"

#include <algorithm>

namespace {

using C = TaobaokeItemConditions;
using I = TaobaokeItemInfo;
using N = TaobaokeItemName;
using X = TaobaokeItemXML;

} // namespace

bool TaobaokeItemTraits::HasRequiredValues(const Conditions &conditions)
{
    return (!conditions.cid.empty() || !conditions.keyword.empty()) && !conditions.nick.empty();
}

void TaobaokeItemTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.taobaoke.items.get"},
                  {&C::sign_method, "md5"}});
    FillEmpty<N>(name,
                 {{&N::v, "v"},
                  {&N::cid, "cid"},
                  {&N::auto_send, "auto_send"},
                  {&N::area, "area"},
                  {&N::sort, "sort"},
                  {&N::nick, "nick"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::start_commissionNum, "start_commissionNum"},
                  {&N::end_commissionNum, "end_commissionNum"},
                  {&N::start_commissionRate, "start_commissionRate"},
                  {&N::end_commissionRate, "end_commissionRate"},
                  {&N::fields, "fields"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::keyword, "keyword"},
                  {&N::start_price, "start_price"},
                  {&N::end_price, "end_price"},
                  {&N::page_no, "page_no"},
                  {&N::start_credit, "start_credit"},
                  {&N::end_credit, "end_credit"},
                  {&N::page_size, "page_size"},
                  {&N::is_guarantee, "is_guarantee"},
                  {&N::sign_method, "sign_method"}});
    // total_results has no default name: the count is read through the XML record.
    FillEmpty<I>(info,
                 {{&I::iid, "iid"},
                  {&I::nick, "nick"},
                  {&I::title, "title"},
                  {&I::price, "price"},
                  {&I::pic_url, "pic_url"},
                  {&I::click_url, "click_url"},
                  {&I::commission, "commission"},
                  {&I::commission_num, "commission_num"},
                  {&I::commission_rate, "commission_rate"},
                  {&I::commission_volume, "commission_volume"}});
    FillEmpty<X>(xml,
                 {{&X::total_results, "total_results"}, {&X::taobaoke_items, "taobaoke_items"}});
}

std::vector<RequestParam> TaobaokeItemTraits::Params(const Conditions &conditions,
                                                     const Info &info,
                                                     const Name &name,
                                                     const XML &,
                                                     std::string_view timestamp)
{
    const std::string fields = JoinFields<I>(info,
                                             {&I::iid,
                                              &I::title,
                                              &I::nick,
                                              &I::pic_url,
                                              &I::price,
                                              &I::click_url,
                                              &I::commission,
                                              &I::commission_rate,
                                              &I::commission_num,
                                              &I::commission_volume});
    constexpr auto kPlain = ValueKind::Plain;
    constexpr auto kText = ValueKind::Text;
    constexpr auto kGiven = Presence::WhenGiven;
    auto params = CollectParams<C, N>(
            {
                    {&N::area, &C::area, kText, kGiven},
                    {&N::auto_send, &C::auto_send, kPlain, kGiven},
                    {&N::cid, &C::cid, kPlain, kGiven},
                    {&N::end_commissionNum, &C::end_commissionNum, kPlain, kGiven},
                    {&N::end_commissionRate, &C::end_commissionRate, kPlain, kGiven},
                    {&N::end_credit, &C::end_credit, kPlain, kGiven},
                    {&N::end_price, &C::end_price, kPlain, kGiven},
                    {&N::fields, nullptr, ValueKind::Fields},
                    {&N::format, &C::format, kPlain},
                    {&N::is_guarantee, &C::is_guarantee, kPlain, kGiven},
                    {&N::keyword, &C::keyword, kText, kGiven},
                    {&N::method, &C::method, kPlain},
                    {&N::nick, &C::nick, kText},
                    {&N::page_no, &C::page_no, kPlain, kGiven},
                    {&N::page_size, &C::page_size, kPlain, kGiven},
                    {&N::sign_method, &C::sign_method, kPlain},
                    {&N::sort, &C::sort, kPlain, kGiven},
                    {&N::start_commissionNum, &C::start_commissionNum, kPlain, kGiven},
                    {&N::start_commissionRate, &C::start_commissionRate, kPlain, kGiven},
                    {&N::start_credit, &C::start_credit, kPlain, kGiven},
                    {&N::start_price, &C::start_price, kPlain, kGiven},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, kPlain},
            },
            conditions,
            name,
            fields,
            timestamp);
    return params;
}

void TaobaokeItemTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const XmlNode list = root.ChildByName(xml.taobaoke_items);
    // Items past the table's end are dropped: the service decides how many a page holds.
    const std::size_t count = std::min(list.ChildCount(), result.size());
    for (std::size_t i = 0; i < count; ++i) {
        Info &row = result[i];
        row.total_results = root.ChildByName(xml.total_results).Text();
        const XmlNode item = list.Child(i);
        ReadFields<I>(item,
                      info,
                      row,
                      {&I::iid,
                       &I::nick,
                       &I::price,
                       &I::pic_url,
                       &I::click_url,
                       &I::commission,
                       &I::commission_num,
                       &I::commission_rate,
                       &I::commission_volume});
        row.title = StripTags(item.ChildByName(info.title).Text());
    }
}

std::string StripTags(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('<', position);
        const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
        if (close == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, open - position));
        position = close + 1;
    }
    out.append(text.substr(position));
    return out;
}
