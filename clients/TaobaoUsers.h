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

using ATaobaoUsersInfo = std::array<TaobaoUsersInfo, 41>;

struct TaobaoUsersTraits : ClientTraitsBase<TaobaoUsersConditions,
                                            TaobaoUsersInfo,
                                            TaobaoUsersName,
                                            TaobaoUsersXML,
                                            ATaobaoUsersInfo>
{
    static constexpr std::string_view kMethod = "taobao.users.get";
    static constexpr bool kClearsResults = true;

    static constexpr auto kParams = RequestTable<Conditions, Name>({
            {"fields", &Name::fields, nullptr, ValueKind::Fields},
            {"nicks", &Name::nicks, &Conditions::nicks, ValueKind::Text},
    });

    // Read from each member element, the last kLocationFields from its location element.
    static constexpr auto kAnswerFields = std::to_array<NamedField<Info>>({
            {"sex", &Info::sex},
            {"nick", &Info::nick},
            {"user_id", &Info::user_id},
            {"created", &Info::created},
            {"last_visit", &Info::last_visit},
            {"city", &Info::city},
            {"state", &Info::state},
    });
    static constexpr std::size_t kLocationFields = 2;

    // Read from each credit element of a member.
    static constexpr auto kCreditFields = std::to_array<NamedField<UserCredit>>({
            {"level", &UserCredit::level},
            {"score", &UserCredit::score},
            {"good_num", &UserCredit::good_num},
            {"total_num", &UserCredit::total_num},
    });

    static constexpr auto kElements = std::to_array<NamedField<XML>>({
            {"user", &XML::user},
            {"users", &XML::users},
            {"location", &XML::location},
            {"buyer_credit", &XML::buyer_credit},
            {"seller_credit", &XML::seller_credit},
    });

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nicks.empty();
    }

    static void FillOwnDefaults(Conditions &, Info &info, Name &, XML &);

    // The location's and the credits' fields are asked for through their elements.
    static std::string Fields(const Info &info, const XML &xml);

    static const std::string &CheckElement(const XML &xml) { return xml.users; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaoUsers : public TServiceClient<TaobaoUsersTraits>
{};

} // namespace velmora
