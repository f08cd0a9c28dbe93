/*
 * Fills the credit names, builds the fields list and parses member rows for the user lookup.
 * FillOwnDefaults copies the buyer credit names to the seller credit so both are read alike.
 * Fields appends the credit element names after the answer fields. Parse reads each member's own
 * fields, then its two credit children.
 */
#include "clients/TaobaoUsers.h"

namespace velmora {

void TaobaoUsersTraits::FillOwnDefaults(Conditions &, Info &info, Name &, XML &)
{
    FillNames<UserCredit, NamedField<UserCredit>>(info.buyer_credit, kCreditFields);
    // Seller and buyer credit are always read with the same four child names.
    info.seller_credit = info.buyer_credit;
}

std::string TaobaoUsersTraits::Fields(const Info &info, const XML &xml)
{
    std::string fields = JoinNames<Info, XML>(info, xml, kAnswerFields);
    for (const auto element : kCreditElements) {
        const std::string &name = xml.*element;
        // A credit element is appended unless it is an answer path whose field the list already
        // names, so that field is not asked for twice.
        if (!IsAnswerPath(name) || !ListsField(fields, FieldOfName(name))) {
            fields.append(",").append(FieldOfName(name));
        }
    }
    return fields;
}

void TaobaoUsersTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadList(root.ChildByPath(xml.users), result, [&](XmlNode member, Info &row) {
        ReadAnswerFields<Info, XML>(member, info, xml, row, kAnswerFields);
        ReadFields<UserCredit, NamedField<UserCredit>>(member.ChildByPath(xml.buyer_credit),
                                                       info.buyer_credit,
                                                       row.buyer_credit,
                                                       kCreditFields);
        ReadFields<UserCredit, NamedField<UserCredit>>(member.ChildByPath(xml.seller_credit),
                                                       info.seller_credit,
                                                       row.seller_credit,
                                                       kCreditFields);
    });
}

} // namespace velmora
