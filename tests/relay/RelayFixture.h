#pragma once

#include "clients/HttpClient.h"
#include "relay/RelayServer.h"
#include "tests/support/LoopbackServer.h"

#include <memory>
#include <string>

namespace velmora::RelayFixture {

inline constexpr const char *kKey = "12009127";
inline constexpr const char *kSecret = "sandbox-secret";

// A private document whose six sections all send to the gateway, by the built-in names unless
// `names` adds elements to a section's name group ("<TaobaokeItem>" + "<s_price>lowprice</s_price>"
// as section and elements), and with `itemExtra` in the item search's extra group.
inline std::string PrivateDocument(const std::string &gateway,
                                   const std::string &itemNames = {},
                                   const std::string &shopNames = {},
                                   const std::string &itemExtra = {})
{
    const auto section =
            [&](const std::string &name, const std::string &names, const std::string &extra) {
                return "<" + name + "><name><http>" + gateway + "</http>" + names + "</name>"
                        + (extra.empty() ? "" : "<extra>" + extra + "</extra>") + "</" + name + ">";
            };
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><config><api><app_key>") + kKey
            + "</app_key><app_sec>" + kSecret + "</app_sec></api>"
            + section("TaobaokeItem", itemNames, itemExtra) + section("TaobaoUsers", {}, {})
            + section("TaobaoCats", {}, {}) + section("TaobaoShop", shopNames, {})
            + section("TaobaokeShop", {}, {}) + section("TaobaokeListurl", {}, {}) + "</config>";
}

// The settings of a relay for tests: a free port, no rate limit, no access log.
inline RelaySettings TestSettings()
{
    RelaySettings settings;
    settings.port = 0;
    settings.rate = 0;
    settings.accessLog = false;
    settings.gatewayTimeout = std::chrono::milliseconds(2000);
    return settings;
}

// The body of a GET, whatever its status: a refusal comes as the gateway's error answer.
inline std::string Get(const std::string &url)
{
    HttpClient http;
    http.SetReadTimeout(std::chrono::seconds(10));
    try {
        return http.Get(url);
    } catch (const HttpError &error) {
        return std::string("HttpError: ") + error.what();
    }
}

} // namespace velmora::RelayFixture
