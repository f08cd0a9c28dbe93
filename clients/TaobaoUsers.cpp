#include "clients/TaobaoUsers.h"

namespace velmora {

void TaobaoUsersTraits::FillOwnDefaults(Conditions &, Info &info, Name &, XML &)
{
    FillNames<UserCredit>(info.buyer_credit, kCreditFields);
    // Seller and buyer credit are always read with the same four child names.
    info.seller_credit = info.buyer_credit;
}

std::string TaobaoUsersTraits::Fields(const Info &info, const XML &xml)
{
    return info.sex + "," + info.nick + "," + xml.location + "." + info.city + "," + xml.location
            + "." + info.state + "," + info.user_id + "," + info.created + "," + info.last_visit
            + "," + xml.buyer_credit + "," + xml.seller_credit;
}

void TaobaoUsersTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    const std::span<const NamedField<Info>> fields = kAnswerFields;
    const std::size_t memberFields = fields.size() - kLocationFields;
    const auto readCredit = [](XmlNode member,
                               const std::string &element,
                               const UserCredit &names,
                               UserCredit &value) {
        ReadFields<UserCredit>(member.ChildByName(element), names, value, kCreditFields);
    };
    ReadList(root.ChildByName(xml.users), result, [&](XmlNode member, Info &row) {
        ReadFields(member, info, row, fields.first(memberFields));
        ReadFields(member.ChildByName(xml.location), info, row, fields.last(kLocationFields));
        readCredit(member, xml.buyer_credit, info.buyer_credit, row.buyer_credit);
        readCredit(member, xml.seller_credit, info.seller_credit, row.seller_credit);
    });
}

} // namespace velmora
