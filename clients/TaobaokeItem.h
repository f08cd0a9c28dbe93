#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// Affiliate item search, service method "taobao.taobaoke.items.get".

struct TaobaokeItemConditions
{
    std::string v;
    std::string cid;
    std::string auto_send;
    std::string area;
    std::string sort;
    std::string nick;
    std::string start_commissionNum;
    std::string end_commissionNum;
    std::string start_commissionRate;
    std::string end_commissionRate;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string keyword;
    std::string start_price;
    std::string end_price;
    std::string page_no;
    std::string start_credit;
    std::string end_credit;
    std::string page_size;
    std::string is_guarantee;
    std::string sign_method;
};

// Answer field names; a result row holds the values.
struct TaobaokeItemInfo
{
    std::string iid;
    std::string nick;
    std::string title;
    std::string price;
    std::string total_results;
    std::string pic_url;
    std::string click_url;
    std::string commission;
    std::string commission_num;
    std::string commission_rate;
    std::string commission_volume;
};

struct TaobaokeItemName
{
    std::string v;
    std::string cid;
    std::string auto_send;
    std::string area;
    std::string sort;
    std::string nick;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string start_commissionNum;
    std::string end_commissionNum;
    std::string start_commissionRate;
    std::string end_commissionRate;
    std::string fields;
    std::string format;
    std::string method;
    std::string app_key;
    std::string keyword;
    std::string start_price;
    std::string end_price;
    std::string page_no;
    std::string start_credit;
    std::string end_credit;
    std::string page_size;
    std::string is_guarantee;
    std::string sign_method;
};

struct TaobaokeItemXML
{
    std::string total_results;
    std::string taobaoke_items;
};

using ATaobaokeItemInfo = std::array<TaobaokeItemInfo, 41>;

struct TaobaokeItemTraits
{
    using Conditions = TaobaokeItemConditions;
    using Info = TaobaokeItemInfo;
    using Name = TaobaokeItemName;
    using XML = TaobaokeItemXML;
    using Result = ATaobaokeItemInfo;

    static constexpr std::chrono::milliseconds kReadTimeout{15000};
    static constexpr std::string_view kFixedTimestamp = "2010-01-26 12:29:01";
    static constexpr bool kClearsResults = true;

    static bool HasRequiredValues(const Conditions &conditions);
    static void FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml);
    static std::vector<RequestParam> Params(const Conditions &conditions,
                                            const Info &info,
                                            const Name &name,
                                            const XML &xml,
                                            std::string_view timestamp);

    static const std::string &CheckElement(const XML &xml) { return xml.total_results; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);

    static void Clear(Result &result) { result.fill({}); }
};

class TTaobaokeItem : public TServiceClient<TaobaokeItemTraits>
{};

// Removes every "<...>" run: "a<b>c</b>d" becomes "acd". A bracket that has no partner after it
// stays, and the text is read once, so stray brackets can never hold the loop.
std::string StripTags(std::string_view text);
