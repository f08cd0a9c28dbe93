#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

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
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string nick;
    std::string sids;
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

// What the section's extra group adds.
struct TaobaokeShopExtra
{
    std::string input;   // "seller_id": the converter takes seller ids; empty: shop ids
    std::string enabled; // "no": no converter
    std::string
            address; // without a converter, the shop's address: {seller_id} and {nick} filled in
};

using ATaobaokeShopInfo = std::array<TaobaokeShopInfo, 11>;

struct TaobaokeShopTraits : ClientTraitsBase<TaobaokeShopConditions,
                                             TaobaokeShopInfo,
                                             TaobaokeShopName,
                                             TaobaokeShopXML,
                                             ATaobaokeShopInfo>
{
    static constexpr std::string_view kMethod = "taobao.taobaoke.shops.convert";
    static constexpr std::string_view kSection = "TaobaokeShop";
    using Extra = TaobaokeShopExtra;
    static constexpr auto kExtraFields = std::to_array<ExtraField<Extra>>({
            {"input", &Extra::input},
            {"enabled", &Extra::enabled},
            {"address", &Extra::address},
    });
    // Rows past the answer's items keep what earlier calls wrote.
    static constexpr bool kClearsResults = false;

    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"nick", "nick", &Name::nick, &Conditions::nick, ValueKind::Text},
            {"sids", "sids", &Name::sids, &Conditions::sids, ValueKind::Plain},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    // In the order of the fields list; every one is read from each shop.
    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>({
            {"user_id", "user_id", &Info::user_id},
            {"shop_title", "shop_title", &Info::shop_title},
            {"click_url", "click_url", &Info::click_url},
            {"commission_rate", "commission_rate", &Info::commission_rate},
    });

    static constexpr auto kElements = std::to_array<NamedField<XML>>({
            {"taobaoke_shop", "taobaoke_shop", &XML::taobaoke_shop},
            {"taobaoke_shops", "taobaoke_shops", &XML::taobaoke_shops},
    });

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nick.empty() && !conditions.sids.empty();
    }

    static const std::string &CheckElement(const XML &xml) { return xml.taobaoke_shops; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaokeShop : public TServiceClient<TaobaokeShopTraits>
{};

} // namespace velmora
