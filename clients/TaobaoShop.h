#pragma once

#include "clients/ServiceClient.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Shop lookup, service method "taobao.shop.get": a seller's nick to the seller's shop.

struct TaobaoShopConditions
{
    std::string v;
    std::string nick;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string sign_method;
};

// Answer field names; the result record holds the values.
struct TaobaoShopInfo
{
    std::string sid;
    std::string cid;
    std::string nick;
    std::string desc;
    std::string title;
    std::string created;
    std::string bulletin;
    std::string pic_path;
    std::string modified;
};

struct TaobaoShopName
{
    std::string v;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string nick;
    std::string fields;
    std::string format;
    std::string method;
    std::string app_key;
    std::string sign_method;
};

struct TaobaoShopXML
{
    std::string shop;
};

// What the section's extra group adds.
struct TaobaoShopExtra
{
    std::string enabled; // "no": no shop lookup is made
};

struct TaobaoShopTraits : ClientTraitsBase<TaobaoShopConditions,
                                           TaobaoShopInfo,
                                           TaobaoShopName,
                                           TaobaoShopXML,
                                           TaobaoShopInfo>
{
    static constexpr std::string_view kMethod = "taobao.shop.get";
    static constexpr std::string_view kSection = "TaobaoShop";
    using Extra = TaobaoShopExtra;
    static constexpr auto kExtraFields =
            std::to_array<ExtraField<Extra>>({{"enabled", &Extra::enabled}});
    static constexpr bool kClearsResults = false;

    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"nick", "nick", &Name::nick, &Conditions::nick, ValueKind::Text},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    // In the order of the fields list. desc and bulletin have no default: they are asked for and
    // read only when configured, and keep what an earlier answer gave otherwise.
    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>({
            {"sid", "sid", &Info::sid},
            {"cid", "cid", &Info::cid},
            {"nick", "nick", &Info::nick},
            {"desc", "", &Info::desc},
            {"title", "title", &Info::title},
            {"bulletin", "", &Info::bulletin},
            {"created", "created", &Info::created},
            {"pic_path", "pic_path", &Info::pic_path},
            {"modified", "modified", &Info::modified},
    });

    static constexpr auto kElements =
            std::to_array<NamedField<XML>>({{"shop", "shop", &XML::shop}});

    static bool HasRequiredValues(const Conditions &conditions) { return !conditions.nick.empty(); }

    static const std::string &CheckElement(const XML &xml) { return xml.shop; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaoShop : public TServiceClient<TaobaoShopTraits>
{};

} // namespace velmora
