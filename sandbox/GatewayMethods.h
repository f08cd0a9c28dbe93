#pragma once

#include "sandbox/Catalogue.h"
#include "sandbox/QueryString.h"
#include "sandbox/XmlAnswer.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora {

// What a method's answer is made from: the request, the catalogue and where the sandbox is.
struct AnswerRequest
{
    const Catalogue &catalogue;
    const QueryParams &params;
    std::string siteRoot;  // "http://127.0.0.1:<port>/"
    bool overflow = false; // more rows than the program's tables hold
};

// The content of a method's answer element (its name is filled in by the gateway). Raises
// GatewayError 40 or 41 for missing or unreadable arguments.
using AnswerFunction = XmlElement (*)(const AnswerRequest &request);

struct GatewayMethod
{
    std::string_view name;            // "taobao.taobaoke.items.get"
    std::string_view responseElement; // "taobaoke_items_get_response"
    AnswerFunction answer;
};

// The six methods the sandbox's gateway offers.
std::span<const GatewayMethod> GatewayMethods();
const GatewayMethod *FindGatewayMethod(std::string_view name);

// The answers, one per method.
XmlElement AnswerItemSearch(const AnswerRequest &request);
XmlElement AnswerUsers(const AnswerRequest &request);
XmlElement AnswerCategories(const AnswerRequest &request);
XmlElement AnswerShop(const AnswerRequest &request);
XmlElement AnswerShopConversion(const AnswerRequest &request);
XmlElement AnswerKeywordLink(const AnswerRequest &request);

} // namespace velmora
