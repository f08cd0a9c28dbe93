#pragma once

#include "clients/ServiceClient.h"

#include <chrono>
#include <string>
#include <string_view>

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
    std::string nick;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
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

struct TaobaoShopTraits
{
    using Conditions = TaobaoShopConditions;
    using Info = TaobaoShopInfo;
    using Name = TaobaoShopName;
    using XML = TaobaoShopXML;
    using Result = TaobaoShopInfo;

    // This client has no read time-out of its own: the HTTP client's 15 s default bounds a
    // stalled answer.
    static constexpr std::chrono::milliseconds kReadTimeout = HttpClient::kDefaultReadTimeout;
    static constexpr std::string_view kFixedTimestamp{};
    static constexpr bool kClearsResults = false;

    static bool HasRequiredValues(const Conditions &conditions) { return !conditions.nick.empty(); }

    static void FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml);
    static std::vector<RequestParam> Params(const Conditions &conditions,
                                            const Info &info,
                                            const Name &name,
                                            const XML &xml,
                                            std::string_view timestamp);

    static const std::string &CheckElement(const XML &xml) { return xml.shop; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaoShop : public TServiceClient<TaobaoShopTraits>
{};
