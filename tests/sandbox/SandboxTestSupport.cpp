/*
 * Helpers shared by the sandbox tests: server options, raw HTTP requests, signed request paths and
 * prefilled client records. RawGet sends requests with its own HTTP client, apart from the
 * program's clients. RecordsFor fills each client's conditions and name records with the sandbox's
 * key, secret, nick and gateway. SearchPage uses those records to run one item search through the
 * item client and keeps only the filled rows.
 */
#include "tests/sandbox/SandboxTestSupport.h"

#include "clients/SignedRequest.h"

#include <gtest/gtest.h>

#include <httplib.h>

namespace velmora {

SandboxOptions QuietOptions()
{
    SandboxOptions options;
    options.logRequests = false;
    return options;
}

SandboxOptions HttpsOptions(const TemporaryFile &caFile)
{
    SandboxOptions options = QuietOptions();
    options.https = true;
    options.caFile = caFile.Path();
    return options;
}

// Resolves the sandbox to its port and defers to the port overload.
RawAnswer RawGet(const SandboxServer &sandbox, const std::string &pathAndQuery)
{
    return RawGet(sandbox.Port(), pathAndQuery);
}

RawAnswer RawGet(int port, const std::string &pathAndQuery)
{
    httplib::Client client("127.0.0.1", port);
    // Allows slow answers up to 30 seconds before the request counts as failed.
    client.set_read_timeout(std::chrono::seconds(30));
    RawAnswer answer;
    // A failed or timed-out request leaves received false and every other field at its default.
    if (auto result = client.Get(pathAndQuery.c_str())) {
        answer.received = true;
        answer.status = result->status;
        answer.contentType = result->get_header_value("Content-Type");
        answer.cacheControl = result->get_header_value("Cache-Control");
        answer.body = result->body;
    }
    return answer;
}

RawAnswer RawGetUrl(const SandboxServer &sandbox, const std::string &url)
{
    const std::string root = sandbox.SiteRoot();
    // rfind from position 0 matches only at the start, so this tests that the URL begins with the
    // site root.
    if (url.rfind(root, 0) != 0) {
        ADD_FAILURE() << "not a sandbox address: " << url;
        return {};
    }
    // Keeps everything after the root and puts back the leading slash the path form needs.
    return RawGet(sandbox, "/" + url.substr(root.size()));
}

std::string SignedPath(const SandboxServer &sandbox,
                       const std::map<std::string, std::string> &params,
                       const std::string &secret)
{
    std::vector<RequestParam> list;
    for (const auto &[name, value] : params) {
        list.push_back({name, value, ValueKind::Text});
    }
    // An empty secret falls back to the sandbox's own, so callers pass one only to sign with a
    // different secret.
    const std::string appSecret = secret.empty() ? sandbox.AppSecret() : secret;
    // Signs as the gateway path, with the signature under "sign" and the sandbox's app key under
    // "app_key", using the clients' own signing code.
    const RequestFrame frame{"/router/rest", "sign", "app_key", sandbox.AppKey(), appSecret};
    return SignRequest(frame, list).url;
}

std::map<std::string, std::string> BaseParams(const std::string &method)
{
    return {{"method", method},
            {"v", "2.0"},
            {"format", "xml"},
            {"sign_method", "md5"},
            {"timestamp", "2010-01-26 12:29:01"}};
}

// Each conditions record gets the key and secret, each name record the gateway URL; only the item,
// shop link and list URL records also get the affiliate nick.
ClientRecords RecordsFor(const SandboxServer &sandbox, const std::string &affiliateNick)
{
    ClientRecords records;
    const std::string gateway = sandbox.GatewayUrl();
    const std::string &key = sandbox.AppKey();
    const std::string &secret = sandbox.AppSecret();
    records.itemConditions.app_key = key;
    records.itemConditions.app_secret = secret;
    records.itemConditions.nick = affiliateNick;
    records.itemName.gateway_url = gateway;
    records.usersConditions.app_key = key;
    records.usersConditions.app_secret = secret;
    records.usersName.gateway_url = gateway;
    records.catsConditions.app_key = key;
    records.catsConditions.app_secret = secret;
    records.catsName.gateway_url = gateway;
    records.shopConditions.app_key = key;
    records.shopConditions.app_secret = secret;
    records.shopName.gateway_url = gateway;
    records.shopLinkConditions.app_key = key;
    records.shopLinkConditions.app_secret = secret;
    records.shopLinkConditions.nick = affiliateNick;
    records.shopLinkName.gateway_url = gateway;
    records.listurlConditions.app_key = key;
    records.listurlConditions.app_secret = secret;
    records.listurlConditions.nick = affiliateNick;
    records.listurlName.gateway_url = gateway;
    return records;
}

std::vector<TaobaokeItemInfo> FilledRows(const ATaobaokeItemInfo &rows)
{
    std::vector<TaobaokeItemInfo> filled;
    for (const TaobaokeItemInfo &row : rows) {
        // Stops at the first empty title, so filled rows must come before any empty ones; rows
        // after the first empty title are dropped even if filled.
        if (row.title.empty()) {
            break;
        }
        filled.push_back(row);
    }
    return filled;
}

std::vector<TaobaokeItemInfo> SearchPage(const SandboxServer &sandbox,
                                         TaobaokeItemConditions conditions)
{
    const ClientRecords records = RecordsFor(sandbox);
    // Overwrites only credentials and nick, leaving the caller's search fields as given.
    conditions.app_key = records.itemConditions.app_key;
    conditions.app_secret = records.itemConditions.app_secret;
    conditions.nick = records.itemConditions.nick;
    TTaobaokeItem client;
    const ATaobaokeItemInfo *rows = nullptr;
    // Query returning anything but 1 fails the test and yields an empty page, so callers see the
    // same result as a search with no matches.
    if (client.Query(conditions, {}, records.itemName, {}, rows) != 1) {
        ADD_FAILURE() << "the item search failed";
        return {};
    }
    return FilledRows(*rows);
}

} // namespace velmora
