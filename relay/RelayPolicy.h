#pragma once

#include "clients/SignedRequest.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What the relay signs for one service method: a section of the private document that is on, and
// the words its requests may carry.
struct RelayMethod
{
    std::string section;       // "TaobaokeItem"
    std::string method;        // "taobao.tbk.dg.material.optional"
    std::string gatewayUrl;    // where the private document sends it
    std::string signName;      // the signature's parameter name
    std::string appKeyName;    // the application key's parameter name
    std::string methodName;    // the name the method is sent under
    std::string timestampName; // left out of the cache's key
    std::string pageNoName;    // empty: the section sends no page number
    std::string pageSizeName;  // empty: the section sends no page size
    std::string formatName;    // the answer format's parameter ("json" or "xml")
    // Every parameter the section sends, by the name it is sent under, and how its value is
    // written: the application key and the signature aside.
    std::map<std::string, ValueKind, std::less<>> parameters;
    std::chrono::seconds cacheFor{};
};

// The private document as the relay enforces it: the credentials and the methods of the sections
// that are on. The secret signs and is never shown.
class RelayPolicy
{
public:
    // Reads the private document; raises std::runtime_error with a plain message when it cannot
    // be read or names no key, no secret or no method. A section that names no gateway sends to
    // defaultGateway (empty: the build's).
    explicit RelayPolicy(std::string_view privateDocument, const std::string &defaultGateway = {});

    // The method's rules, or none when no section that is on names it.
    const RelayMethod *Find(std::string_view method) const;

    const std::vector<RelayMethod> &Methods() const { return m_methods; }

    const std::string &AppKey() const { return m_appKey; }

    const std::string &AppSecret() const { return m_appSecret; }

private:
    std::string m_appKey;
    std::string m_appSecret;
    std::vector<RelayMethod> m_methods;
};

// How long the relay keeps a section's good answers unless the section's extra/cache_seconds says
// otherwise: item searches a minute, categories a day, the rest (links, lookups) an hour.
std::chrono::seconds DefaultCacheTime(std::string_view section);

} // namespace velmora
