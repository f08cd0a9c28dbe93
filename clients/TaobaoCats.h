/*
 * Declares the item category client: a record of the conditions to send, one of the names each
 * parameter goes out under, one of answer field names and one of element names, tied to
 * TServiceClient by the traits. cids and parent_cid are the request's own parameters, and when
 * both are empty FillOwnDefaults sets parent_cid to "0". Parse reads each category under item_cats
 * into one row of a 65-entry array.
 */
#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Item categories, service method "taobao.itemcats.get".

struct TaobaoCatsConditions
{
    std::string v;
    std::string cids;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    // FillOwnDefaults writes "0" here when this and cids are both empty.
    std::string parent_cid;
    std::string sign_method;
};

// Names each parameter is sent under; each kOwnParams row pairs a member here with the Conditions
// member whose value it carries.
struct TaobaoCatsName
{
    std::string v;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string cids;
    std::string format;
    std::string fields;
    std::string method;
    std::string app_key;
    std::string parent_cid;
    std::string sign_method;
};

// Answer field names; a result row holds the values.
struct TaobaoCatsInfo
{
    std::string cid;
    std::string name;
    std::string status;
    std::string is_parent;
    std::string parent_cid;
    std::string sort_order;
};

struct TaobaoCatsXML
{
    std::string item_cat;
    std::string item_cats;
};

using ATaobaoCatsInfo = std::array<TaobaoCatsInfo, 65>;

// The 65-entry array passed last is the Result that Parse fills, one category per row.
struct TaobaoCatsTraits : ClientTraitsBase<TaobaoCatsConditions,
                                           TaobaoCatsInfo,
                                           TaobaoCatsName,
                                           TaobaoCatsXML,
                                           ATaobaoCatsInfo>
{
    static constexpr std::string_view kMethod = "taobao.itemcats.get";
    static constexpr std::string_view kSection = "TaobaoCats";
    // True: rows past this answer's categories do not keep what earlier calls wrote, unlike the
    // clients that set it false.
    static constexpr bool kClearsResults = true;

    // cids and parent_cid go out on every request, also while empty.
    static constexpr ParamRow<Conditions, Name> kOwnParams[] = {
            {"cids", "cids", &Name::cids, &Conditions::cids, ValueKind::Plain},
            {"parent_cid",
             "parent_cid",
             &Name::parent_cid,
             &Conditions::parent_cid,
             ValueKind::Plain},
    };
    static constexpr auto kParams = RequestTable(kOwnParams);

    // In the order of the fields list; every one is read from each category.
    static constexpr auto kAnswerFields = std::to_array<AnswerField<Info, XML>>({
            {"cid", "cid", &Info::cid},
            {"name", "name", &Info::name},
            {"status", "status", &Info::status},
            {"is_parent", "is_parent", &Info::is_parent},
            {"parent_cid", "parent_cid", &Info::parent_cid},
            {"sort_order", "sort_order", &Info::sort_order},
    });

    static constexpr auto kElements = std::to_array<NamedField<XML>>({
            {"item_cat", "item_cat", &XML::item_cat},
            {"item_cats", "item_cats", &XML::item_cats},
    });

    // No condition is required, because FillOwnDefaults supplies a parent when neither ids nor a
    // parent are given.
    static bool HasRequiredValues(const Conditions &) { return true; }

    static void FillOwnDefaults(Conditions &conditions, Info &, Name &, XML &);

    static const std::string &CheckElement(const XML &xml) { return xml.item_cats; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);
};

class TTaobaoCats : public TServiceClient<TaobaoCatsTraits>
{};

} // namespace velmora
