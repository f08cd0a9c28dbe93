#include "clients/TaobaoUsers.h"

#include "clients/RecordTables.h"

#include <algorithm>

namespace {

using C = TaobaoUsersConditions;
using I = TaobaoUsersInfo;
using N = TaobaoUsersName;
using X = TaobaoUsersXML;

void ReadCredit(XmlNode credit, const UserCredit &names, UserCredit &value)
{
    ReadFields<UserCredit>(credit,
                           names,
                           value,
                           {&UserCredit::level,
                            &UserCredit::score,
                            &UserCredit::good_num,
                            &UserCredit::total_num});
}

} // namespace

void TaobaoUsersTraits::FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml)
{
    FillEmpty<C>(conditions,
                 {{&C::v, "2.0"},
                  {&C::format, "xml"},
                  {&C::method, "taobao.users.get"},
                  {&C::sign_method, "md5"}});
    FillEmpty<N>(name,
                 {{&N::v, "v"},
                  {&N::timestamp, "timestamp"},
                  {&N::sign, "sign"},
                  {&N::nicks, "nicks"},
                  {&N::fields, "fields"},
                  {&N::format, "format"},
                  {&N::method, "method"},
                  {&N::app_key, "app_key"},
                  {&N::sign_method, "sign_method"}});
    FillEmpty<I>(info,
                 {{&I::sex, "sex"},
                  {&I::nick, "nick"},
                  {&I::city, "city"},
                  {&I::state, "state"},
                  {&I::user_id, "user_id"},
                  {&I::created, "created"},
                  {&I::last_visit, "last_visit"}});
    FillEmpty<UserCredit>(info.buyer_credit,
                          {{&UserCredit::level, "level"},
                           {&UserCredit::score, "score"},
                           {&UserCredit::good_num, "good_num"},
                           {&UserCredit::total_num, "total_num"}});
    // Seller and buyer credit are always read with the same four child names.
    info.seller_credit = info.buyer_credit;
    FillEmpty<X>(xml,
                 {{&X::user, "user"},
                  {&X::users, "users"},
                  {&X::location, "location"},
                  {&X::buyer_credit, "buyer_credit"},
                  {&X::seller_credit, "seller_credit"}});
}

std::vector<RequestParam> TaobaoUsersTraits::Params(const Conditions &conditions,
                                                    const Info &info,
                                                    const Name &name,
                                                    const XML &xml,
                                                    std::string_view timestamp)
{
    const std::string fields = info.sex + "," + info.nick + "," + xml.location + "." + info.city
            + "," + xml.location + "." + info.state + "," + info.user_id + "," + info.created + ","
            + info.last_visit + "," + xml.buyer_credit + "," + xml.seller_credit;
    return CollectParams<C, N>(
            {
                    {&N::fields, nullptr, ValueKind::Fields},
                    {&N::format, &C::format, ValueKind::Plain},
                    {&N::method, &C::method, ValueKind::Plain},
                    {&N::nicks, &C::nicks, ValueKind::Text},
                    {&N::sign_method, &C::sign_method, ValueKind::Plain},
                    {&N::timestamp, nullptr, ValueKind::Timestamp},
                    {&N::v, &C::v, ValueKind::Plain},
            },
            conditions,
            name,
            fields,
            timestamp);
}

void TaobaoUsersTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const XmlNode list = root.ChildByName(xml.users);
    // Members past the table's end are dropped: the client does not limit what it is sent.
    const std::size_t count = std::min(list.ChildCount(), result.size());
    for (std::size_t i = 0; i < count; ++i) {
        Info &row = result[i];
        const XmlNode member = list.Child(i);
        ReadFields<I>(
                member, info, row, {&I::sex, &I::nick, &I::user_id, &I::created, &I::last_visit});
        ReadCredit(member.ChildByName(xml.buyer_credit), info.buyer_credit, row.buyer_credit);
        ReadCredit(member.ChildByName(xml.seller_credit), info.seller_credit, row.seller_credit);
        ReadFields<I>(member.ChildByName(xml.location), info, row, {&I::city, &I::state});
    }
}
