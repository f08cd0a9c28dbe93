#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// User lookup, service method "taobao.users.get".

struct TaobaoUsersConditions
{
    std::string v;
    std::string nicks;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string sign_method;
};

struct TaobaoUsersName
{
    std::string v;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string nicks;
    std::string fields;
    std::string format;
    std::string method;
    std::string app_key;
    std::string sign_method;
};

struct UserCredit
{
    std::string level;
    std::string score;
    std::string good_num;
    std::string total_num;
};

// Answer element names; a result row holds the values.
struct TaobaoUsersInfo
{
    std::string sex;
    std::string nick;
    std::string city;
    std::string state;
    std::string user_id;
    std::string created;
    std::string last_visit;
    UserCredit buyer_credit;
    UserCredit seller_credit;
};

struct TaobaoUsersXML
{
    std::string user;
    std::string users;
    std::string location;
    std::string buyer_credit;
    std::string seller_credit;
};

// What the section's extra group adds.
struct TaobaoUsersExtra
{
    std::string enabled; // "no": no member lookup is made at all
};

using ATaobaoUsersInfo = std::array<TaobaoUsersInfo, 41>;

struct TaobaoUsersTraits : ClientTraitsBase<TaobaoUsersConditions,
                                            TaobaoUsersInfo,
                                            TaobaoUsersName,
                                            TaobaoUsersXML,
                                            ATaobaoUsersInfo>
{
    static constexpr std::string_view kMethod = "taobao.users.get";
    static constexpr std::string_view kSection = "TaobaoUsers";
    using Extra = TaobaoUsersExtra;
    static constexpr auto kExtraFields =
            std::to_array<ExtraField<Extra>>({{"enabled", &Extra::enabled}});
    // Every group of its section is read only when the section holds it, xmlname included.
    static constexpr bool kAnswerElementsGuarded = true;
    static constexpr bool kClearsResults = true;

    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"nicks", "nicks", &Name::nicks, &Conditions::nicks, ValueKind::Text},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    // In the order of the fields list: read from each member element, city and state from its
    // location element.
    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>({
            {"sex", "sex", &Info::sex},
            {"nick", "nick", &Info::nick},
            {"city", "city", &Info::city, &XML::location},
            {"state", "state", &Info::state, &XML::location},
            {"user_id", "user_id", &Info::user_id},
            {"created", "created", &Info::created},
            {"last_visit", "last_visit", &Info::last_visit},
    });

    // Read from each credit element of a member. The section names them under back/buyer_credit;
    // the seller's credit is read with the same names.
    static constexpr auto kCreditFields = std::to_array<NamedField<UserCredit>>({
            {"lever", "level", &UserCredit::level},
            {"scord", "score", &UserCredit::score},
            {"good_num", "good_num", &UserCredit::good_num},
            {"total_num", "total_num", &UserCredit::total_num},
    });
    static constexpr NestedAnswerFields<Info, UserCredit, kCreditFields.size()> kNestedAnswerFields{
            "buyer_credit", &Info::buyer_credit, kCreditFields};

    // The credit elements of a member, asked for after the answer fields.
    static constexpr std::string XML::*kCreditElements[] = {&XML::buyer_credit,
                                                            &XML::seller_credit};

    static constexpr auto kElements = std::to_array<NamedField<XML>>({
            {"user", "user", &XML::user},
            {"users", "users", &XML::users},
            {"location", "location", &XML::location},
            {"buyer_credit", "buyer_credit", &XML::buyer_credit},
            {"seller_credit", "seller_credit", &XML::seller_credit},
    });

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nicks.empty();
    }

    static void FillOwnDefaults(Conditions &, Info &info, Name &, XML &);

    // The answer fields, then the credit elements.
    static std::string Fields(const Info &info, const XML &xml);

    static const std::string &CheckElement(const XML &xml) { return xml.users; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaoUsers : public TServiceClient<TaobaoUsersTraits>
{};

} // namespace velmora
