#pragma once

#include "clients/ServiceClient.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Keyword affiliate link, service method "taobao.taobaoke.listurl.get".

struct TaobaokeListurlConditions
{
    std::string q;
    std::string v;
    std::string nick;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string sign_method;
};

// Answer field name; the result record holds the link.
struct TaobaokeListurlInfo
{
    std::string keyword_click_url;
};

struct TaobaokeListurlName
{
    std::string q;
    std::string v;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string nick;
    std::string format;
    std::string method;
    std::string app_key;
    std::string sign_method;
};

struct TaobaokeListurlXML
{
    std::string taobaoke_item;
};

// What the section's extra group adds.
struct TaobaokeListurlExtra
{
    std::string enabled; // "no": no method; the address below is opened instead
    std::string address; // the keyword page: {keyword} and {pid} filled in
};

struct TaobaokeListurlTraits : ClientTraitsBase<TaobaokeListurlConditions,
                                                TaobaokeListurlInfo,
                                                TaobaokeListurlName,
                                                TaobaokeListurlXML,
                                                TaobaokeListurlInfo>
{
    static constexpr std::string_view kMethod = "taobao.taobaoke.listurl.get";
    static constexpr std::string_view kSection = "TaobaokeListurl";
    using Extra = TaobaokeListurlExtra;
    static constexpr auto kExtraFields = std::to_array<ExtraField<Extra>>({
            {"enabled", &Extra::enabled},
            {"address", &Extra::address},
    });
    // Its section reads back in any case, as it does xmlname.
    static constexpr bool kAnswerFieldsGuarded = false;
    static constexpr bool kClearsResults = false;

    // This method takes no fields list.
    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"q", "q", &Name::q, &Conditions::q, ValueKind::Text},
            {"nick", "nick", &Name::nick, &Conditions::nick, ValueKind::Text},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>(
            {{"keyword_click_url", "keyword_click_url", &Info::keyword_click_url}});

    static constexpr auto kElements = std::to_array<NamedField<XML>>(
            {{"taobaoke_item", "taobaoke_item", &XML::taobaoke_item}});

    static bool HasRequiredValues(const Conditions &conditions)
    {
        return !conditions.nick.empty() && !conditions.q.empty();
    }

    static const std::string &CheckElement(const XML &xml) { return xml.taobaoke_item; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaokeListurl : public TServiceClient<TaobaokeListurlTraits>
{};

} // namespace velmora
