#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// Shop affiliate links, service method "taobao.taobaoke.shops.convert".

struct TaobaokeShopConditions
{
    std::string v;
    std::string nick;
    std::string sids;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string sign_method;
};

// Answer field names; a row of the table holds the values.
struct TaobaokeShopInfo
{
    std::string user_id;
    std::string click_url;
    std::string shop_title;
    std::string commission_rate;
};

struct TaobaokeShopName
{
    std::string v;
    std::string nick;
    std::string sids;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string fields;
    std::string format;
    std::string method;
    std::string app_key;
    std::string sign_method;
};

struct TaobaokeShopXML
{
    std::string taobaoke_shop;
    std::string taobaoke_shops;
};

using ATaobaokeShopInfo = std::array<TaobaokeShopInfo, 11>;

struct TaobaokeShopTraits
{
    using Conditions = TaobaokeShopConditions;
    using Info = TaobaokeShopInfo;
    using Name = TaobaokeShopName;
    using XML = TaobaokeShopXML;
    using Result = ATaobaokeShopInfo;

    // This client has no read time-out of its own: the HTTP client's 15 s default bounds a
    // stalled answer.
    static constexpr std::chrono::milliseconds kReadTimeout = HttpClient::kDefaultReadTimeout;
    static constexpr std::string_view kFixedTimestamp{};
    // Rows past the answer's items keep what earlier calls wrote.
    static constexpr bool kClearsResults = false;

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nick.empty() && !conditions.sids.empty();
    }

    static void FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml);
    static std::vector<RequestParam> Params(const Conditions &conditions,
                                            const Info &info,
                                            const Name &name,
                                            const XML &xml,
                                            std::string_view timestamp);

    static const std::string &CheckElement(const XML &xml) { return xml.taobaoke_shops; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaokeShop : public TServiceClient<TaobaokeShopTraits>
{};
