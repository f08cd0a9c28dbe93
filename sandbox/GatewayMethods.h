#pragma once

#include "sandbox/Catalogue.h"
#include "sandbox/Dialect.h"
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
    // Where today's links and pictures point: the site root, without its scheme over https
    // ("//127.0.0.1:<port>/"), as today's marketplace hands its addresses out.
    std::string linkRoot;
};

// The content of a method's answer element (its name is filled in by the gateway). Raises
// GatewayError 40 or 41 for missing or unreadable arguments.
using AnswerFunction = XmlElement (*)(const AnswerRequest &request);

// The answer formats a method offers.
enum class AnswerFormats {
    Xml,
    XmlOrJson,
    Json,
};

struct GatewayMethod
{
    std::string_view name;            // "taobao.taobaoke.items.get"
    std::string_view responseElement; // "taobaoke_items_get_response"
    AnswerFunction answer;
    AnswerFormats formats;
};

// The methods the sandbox's gateway offers in a dialect: the six of 2010, or today's, among which
// the retired ones of 2010 answer that the application may not call them.
std::span<const GatewayMethod> GatewayMethods(Dialect dialect = Dialect::Of2010);
const GatewayMethod *FindGatewayMethod(std::string_view name, Dialect dialect = Dialect::Of2010);

// The answers of 2010, one per method.
XmlElement AnswerItemSearch(const AnswerRequest &request);
XmlElement AnswerUsers(const AnswerRequest &request);
XmlElement AnswerCategories(const AnswerRequest &request);
XmlElement AnswerShop(const AnswerRequest &request);
XmlElement AnswerShopConversion(const AnswerRequest &request);
XmlElement AnswerKeywordLink(const AnswerRequest &request);

// Today's answers: the item search with flat rows and its successor with nested ones, the general
// link converter's shop links, and the refusal of a retired method.
XmlElement AnswerMaterialSearch(const AnswerRequest &request);
XmlElement AnswerMaterialSearchUpgrade(const AnswerRequest &request);
XmlElement AnswerLinkConversion(const AnswerRequest &request);
XmlElement AnswerRetired(const AnswerRequest &request);

} // namespace velmora
