#pragma once

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "harness/TemporaryFile.h"
#include "sandbox/SandboxServer.h"

#include <map>
#include <string>
#include <vector>

namespace velmora {

// A sandbox on a free port, without log lines.
SandboxOptions QuietOptions();

// The same serving https, with its authority's certificate written to the file.
SandboxOptions HttpsOptions(const TemporaryFile &caFile);

struct RawAnswer
{
    bool received = false; // false: no complete HTTP answer (connection closed, time-out)
    int status = 0;
    std::string contentType;
    std::string cacheControl;
    std::string body;
};

// GET of a path ("/router/rest?...") on the sandbox, through an HTTP library of its own.
RawAnswer RawGet(const SandboxServer &sandbox, const std::string &pathAndQuery);
// The same on the sandbox's port, for threads that may outlive the sandbox object.
RawAnswer RawGet(int port, const std::string &pathAndQuery);

// GET of a full URL that points at the sandbox.
RawAnswer RawGetUrl(const SandboxServer &sandbox, const std::string &url);

// A gateway request with these parameters besides app_key, signed with the secret given (the
// sandbox's own when empty) through the clients' signing code, every value fully percent-encoded.
std::string SignedPath(const SandboxServer &sandbox,
                       const std::map<std::string, std::string> &params,
                       const std::string &secret = {});

// The parameters a well-formed request of the method carries besides its own.
std::map<std::string, std::string> BaseParams(const std::string &method);

// The records of each client as the program fills them: credentials, and the gateway URL.
struct ClientRecords
{
    TaobaokeItemConditions itemConditions;
    TaobaokeItemName itemName;
    TaobaoUsersConditions usersConditions;
    TaobaoUsersName usersName;
    TaobaoCatsConditions catsConditions;
    TaobaoCatsName catsName;
    TaobaoShopConditions shopConditions;
    TaobaoShopName shopName;
    TaobaokeShopConditions shopLinkConditions;
    TaobaokeShopName shopLinkName;
    TaobaokeListurlConditions listurlConditions;
    TaobaokeListurlName listurlName;
};

ClientRecords RecordsFor(const SandboxServer &sandbox,
                         const std::string &affiliateNick = "velmorapub");

// Item rows up to the first empty title.
std::vector<TaobaokeItemInfo> FilledRows(const ATaobaokeItemInfo &rows);

// One page of an item search through the item client; fails the test when Query returns 0.
std::vector<TaobaokeItemInfo> SearchPage(const SandboxServer &sandbox,
                                         TaobaokeItemConditions conditions);

} // namespace velmora
