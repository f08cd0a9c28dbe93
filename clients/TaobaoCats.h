#pragma once

#include "clients/ServiceClient.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// Item categories, service method "taobao.itemcats.get".

struct TaobaoCatsConditions
{
    std::string v;
    std::string cids;
    std::string format;
    std::string method;
    std::string app_key;
    std::string app_secret;
    std::string parent_cid;
    std::string sign_method;
};

struct TaobaoCatsName
{
    std::string v;
    std::string cids;
    std::string timestamp;
    std::string gateway_url;
    std::string sign;
    std::string fields;
    std::string format;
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

struct TaobaoCatsTraits
{
    using Conditions = TaobaoCatsConditions;
    using Info = TaobaoCatsInfo;
    using Name = TaobaoCatsName;
    using XML = TaobaoCatsXML;
    using Result = ATaobaoCatsInfo;

    static constexpr std::chrono::milliseconds kReadTimeout{15000};
    static constexpr std::string_view kFixedTimestamp{};
    static constexpr bool kClearsResults = true;

    static bool HasRequiredValues(const Conditions &) { return true; }

    static void FillDefaults(Conditions &conditions, Info &info, Name &name, XML &xml);
    static std::vector<RequestParam> Params(const Conditions &conditions,
                                            const Info &info,
                                            const Name &name,
                                            const XML &xml,
                                            std::string_view timestamp);

    static const std::string &CheckElement(const XML &xml) { return xml.item_cats; }

    static void Parse(XmlNode root, const Info &info, const XML &xml, Result &result);

    static void Clear(Result &result) { result.fill({}); }
};

class TTaobaoCats : public TServiceClient<TaobaoCatsTraits>
{};
