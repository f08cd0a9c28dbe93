#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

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
    // Since the first documents: named only by documents that ask for them.
    std::string location; // the item's place, "浙江 温州"
    std::string seller_id;
    std::string shop_title;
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

// The value of the extra group's timestamp that asks for the clock's time.
inline constexpr std::string_view kClockTimestamp = "now";

// What the section's extra group adds, for today's gateway.
struct TaobaokeItemExtra
{
    std::string timestamp; // kClockTimestamp: the current time instead of the fixed one
    std::string page_size; // sent under the page_size name while the caller gives none
    // What a search asks for while the shopper has chosen neither a keyword nor a category.
    std::string opening_keyword;
    std::string opening_category;
    // The category id a search in all categories sends: empty, the tree's own 0; kNoCategory,
    // none (a gateway with no id for all categories).
    std::string all_categories;
    // The window's sort orders and places with their values: "entry=value;..."; empty: the
    // window's own.
    std::string sort_orders;
    std::string locations;
};

using ATaobaokeItemInfo = std::array<TaobaokeItemInfo, 41>;

struct TaobaokeItemTraits : ClientTraitsBase<TaobaokeItemConditions,
                                             TaobaokeItemInfo,
                                             TaobaokeItemName,
                                             TaobaokeItemXML,
                                             ATaobaokeItemInfo>
{
    static constexpr std::string_view kMethod = "taobao.taobaoke.items.get";
    static constexpr std::string_view kSection = "TaobaokeItem";
    using Extra = TaobaokeItemExtra;
    static constexpr std::string_view kFixedTimestamp = "2010-01-26 12:29:01";
    static constexpr std::string_view kNoCategory = "none";
    static constexpr bool kClearsResults = true;

    // The parameters besides the protocol's, each with the element of the section's name group
    // that renames it; the commission bounds take their values from the section's cond group.
    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"cid", "cid", &Name::cid, &Conditions::cid, ValueKind::Plain, Presence::WhenGiven},
            {"auto",
             "auto_send",
             &Name::auto_send,
             &Conditions::auto_send,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"area", "area", &Name::area, &Conditions::area, ValueKind::Text, Presence::WhenGiven},
            {"sort", "sort", &Name::sort, &Conditions::sort, ValueKind::Plain, Presence::WhenGiven},
            {"nick", "nick", &Name::nick, &Conditions::nick, ValueKind::Text, Presence::Always},
            {"s_num",
             "start_commissionNum",
             &Name::start_commissionNum,
             &Conditions::start_commissionNum,
             ValueKind::Plain,
             Presence::WhenGiven,
             ValueSource::Document},
            {"e_num",
             "end_commissionNum",
             &Name::end_commissionNum,
             &Conditions::end_commissionNum,
             ValueKind::Plain,
             Presence::WhenGiven,
             ValueSource::Document},
            {"s_rate",
             "start_commissionRate",
             &Name::start_commissionRate,
             &Conditions::start_commissionRate,
             ValueKind::Plain,
             Presence::WhenGiven,
             ValueSource::Document},
            {"e_rate",
             "end_commissionRate",
             &Name::end_commissionRate,
             &Conditions::end_commissionRate,
             ValueKind::Plain,
             Presence::WhenGiven,
             ValueSource::Document},
            {"keyword",
             "keyword",
             &Name::keyword,
             &Conditions::keyword,
             ValueKind::Text,
             Presence::WhenGiven},
            {"s_price",
             "start_price",
             &Name::start_price,
             &Conditions::start_price,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"e_price",
             "end_price",
             &Name::end_price,
             &Conditions::end_price,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"page_no",
             "page_no",
             &Name::page_no,
             &Conditions::page_no,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"s_credit",
             "start_credit",
             &Name::start_credit,
             &Conditions::start_credit,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"e_credit",
             "end_credit",
             &Name::end_credit,
             &Conditions::end_credit,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"page_size",
             "page_size",
             &Name::page_size,
             &Conditions::page_size,
             ValueKind::Plain,
             Presence::WhenGiven},
            {"guarantee",
             "is_guarantee",
             &Name::is_guarantee,
             &Conditions::is_guarantee,
             ValueKind::Plain,
             Presence::WhenGiven},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    // In the order of the fields list; every one is read from each item. total_results has no
    // name of its own: the count is read through the XML record.
    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>({
            {"iid", "iid", &Info::iid},
            {"title", "title", &Info::title},
            {"nick", "nick", &Info::nick},
            {"pic_url", "pic_url", &Info::pic_url},
            {"price", "price", &Info::price},
            {"click_url", "click_url", &Info::click_url},
            {"commission", "commission", &Info::commission},
            {"commission_rate", "commission_rate", &Info::commission_rate},
            {"commission_num", "commission_num", &Info::commission_num},
            {"commission_volume", "commission_volume", &Info::commission_volume},
            {"location", "", &Info::location, nullptr, InDocument::Optional},
            {"seller_id", "", &Info::seller_id, nullptr, InDocument::Optional},
            {"shop_title", "", &Info::shop_title, nullptr, InDocument::Optional},
    });

    static constexpr auto kExtraFields = std::to_array<ExtraField<Extra>>({
            {"timestamp", &Extra::timestamp},
            {"page_size", &Extra::page_size},
            {"opening_keyword", &Extra::opening_keyword},
            {"opening_category", &Extra::opening_category},
            {"all_categories", &Extra::all_categories},
            {"sort_orders", &Extra::sort_orders},
            {"locations", &Extra::locations},
    });

    static void ApplyExtra(const Extra &extra, Conditions &conditions, bool &clockTimestamp);

    static constexpr auto kElements = std::to_array<NamedField<XML>>({
            {"total_results", "total_results", &XML::total_results},
            {"taobaoke_items", "taobaoke_items", &XML::taobaoke_items},
    });

    static bool HasRequiredValues(const Conditions &conditions);

    static const std::string &CheckElement(const XML &xml) { return xml.total_results; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaokeItem : public TServiceClient<TaobaokeItemTraits>
{};

// Removes every "<...>" run: "a<b>c</b>d" becomes "acd". A bracket that has no partner after it
// stays, and the text is read once, so stray brackets can never hold the loop.
std::string StripTags(std::string_view text);

} // namespace velmora
