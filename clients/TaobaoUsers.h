#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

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

struct TaobaoUsersTraits
{
    using Conditions = TaobaoUsersConditions;
    using Info = TaobaoUsersInfo;
    using Name = TaobaoUsersName;
    using XML = TaobaoUsersXML;
    using Result = ATaobaoUsersInfo;

    static constexpr std::chrono::milliseconds kReadTimeout{15000};
    static constexpr std::string_view kFixedTimestamp{};
    static constexpr bool kClearsResults = true;

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nicks.empty();
    }

    static void FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml);
    static std::vector<RequestParam> Params(const Conditions &conditions,
                                            const Info &info,
                                            const Name &name,
                                            const XML &xml,
                                            std::string_view timestamp);

    static const std::string &CheckElement(const XML &xml) { return xml.users; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);

    static void Clear(Result &result) { result.fill({}); }
};

class TTaobaoUsers : public TServiceClient<TaobaoUsersTraits>
{};
