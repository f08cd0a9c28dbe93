// What Query does before and around the request: the required values, the defaults and the
// transport failures, for every client.

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

template <class Client>
int Send(const std::string &gateway,
         typename Client::Conditions conditions,
         std::function<void(Client &)> prepare = {})
{
    Client client;
    if (prepare) {
        prepare(client);
    }
    typename Client::Name name;
    name.gateway_url = gateway;
    const typename Client::Result *result = nullptr;
    return client.Query(conditions, {}, name, {}, result);
}

struct CheckCase
{
    const char *label;
    std::function<int(const std::string &gateway)> send;
    bool requestExpected;
};

const CheckCase kCheckCases[] = {
        {"item without category and keyword",
         [](const std::string &g) { return Send<TTaobaokeItem>(g, {.nick = "p", .app_key = "k"}); },
         false},
        {"item without nick",
         [](const std::string &g) { return Send<TTaobaokeItem>(g, {.cid = "1", .app_key = "k"}); },
         false},
        {"item without key and secret",
         [](const std::string &g) { return Send<TTaobaokeItem>(g, {.cid = "1", .nick = "p"}); },
         false},
        {"item with keyword and a secret alone",
         [](const std::string &g) {
             return Send<TTaobaokeItem>(g, {.nick = "p", .app_secret = "s", .keyword = "k"});
         },
         true},
        {"users without nicks",
         [](const std::string &g) { return Send<TTaobaoUsers>(g, {.app_key = "k"}); },
         false},
        {"users with a key alone",
         [](const std::string &g) {
             return Send<TTaobaoUsers>(g, {.nicks = "a,", .app_key = "k"});
         },
         true},
        {"cats without key and secret",
         [](const std::string &g) { return Send<TTaobaoCats>(g, {}); },
         false},
        {"cats with a secret alone",
         [](const std::string &g) { return Send<TTaobaoCats>(g, {.app_secret = "s"}); },
         true},
        {"shop without nick",
         [](const std::string &g) { return Send<TTaobaoShop>(g, {.app_key = "k"}); },
         false},
        {"shop link without sids",
         [](const std::string &g) { return Send<TTaobaokeShop>(g, {.nick = "p", .app_key = "k"}); },
         false},
        {"shop link without nick",
         [](const std::string &g) { return Send<TTaobaokeShop>(g, {.sids = "1", .app_key = "k"}); },
         false},
        {"keyword link without keyword",
         [](const std::string &g) {
             return Send<TTaobaokeListurl>(g, {.nick = "p", .app_key = "k"});
         },
         false},
        {"keyword link without nick",
         [](const std::string &g) { return Send<TTaobaokeListurl>(g, {.q = "x", .app_key = "k"}); },
         false},
};

TEST(QueryChecksTest, MissingRequiredValuesSendNothing)
{
    for (const auto &c : kCheckCases) {
        LoopbackServer server;
        server.SetBody("<error_response/>");
        EXPECT_EQ(c.send(server.BaseUrl() + "/router/rest"), 0) << c.label;
        EXPECT_EQ(server.Targets().size(), c.requestExpected ? 1u : 0u) << c.label;
    }
}

TEST(QueryChecksTest, DefaultsAreAppliedToTheClientsCopyOnly)
{
    LoopbackServer server;
    server.SetBody("<r><item_cats/></r>");
    TTaobaoCats client;
    TaobaoCatsConditions conditions;
    conditions.app_key = "k";
    TaobaoCatsName names;
    names.gateway_url = server.BaseUrl() + "/router/rest";
    names.fields = "columns";
    const ATaobaoCatsInfo *rows = nullptr;
    ASSERT_EQ(client.Query(conditions, {}, names, {}, rows), 1);

    EXPECT_EQ(conditions.parent_cid, "") << "the caller's records are passed by value";
    EXPECT_EQ(client.LastConditions().parent_cid, "0");
    EXPECT_EQ(client.LastConditions().method, "taobao.itemcats.get");
    EXPECT_EQ(client.LastName().fields, "columns") << "a configured name is kept";
    EXPECT_EQ(client.LastXML().item_cats, "item_cats");

    conditions.cids = "16,30";
    ASSERT_EQ(client.Query(conditions, {}, names, {}, rows), 1);
    EXPECT_EQ(client.LastConditions().parent_cid, "") << "ids given: no parent is made up";
}

TEST(QueryChecksTest, TransportFailuresEndInZero)
{
    const auto query = [](LoopbackServer &server) {
        TTaobaokeListurl client;
        client.Http().SetReadTimeout(300ms);
        TaobaokeListurlName names;
        names.gateway_url = server.BaseUrl() + "/router/rest";
        const TaobaokeListurlInfo *result = nullptr;
        return client.Query({.q = "x", .nick = "p", .app_key = "k"}, {}, names, {}, result);
    };
    LoopbackServer server;
    server.SetAnswer({500, "<r><taobaoke_item/></r>"});
    EXPECT_EQ(query(server), 0) << "HTTP 500, even with the check element in the body";
    server.SetAnswer({200, "", "text/xml", true});
    EXPECT_EQ(query(server), 0) << "a stalled answer";
    server.SetAnswer({200, "<r><taobaoke_item><keyword_click_url>u</keyword_click_url>"});
    EXPECT_EQ(query(server), 0) << "a complete transfer of unfinished XML";
    const std::string whole = "<r><taobaoke_item><keyword_click_url>u</keyword_click_url>"
                              "</taobaoke_item></r>";
    server.SetAnswer({200, whole, "text/xml", false, whole.size() + 100});
    EXPECT_EQ(query(server), 0) << "a transfer cut off before its announced length, although "
                                   "what arrived is a whole answer";
}

TEST(QueryChecksTest, EveryClientWaitsFifteenSecondsAtMost)
{
    EXPECT_EQ(TTaobaoUsers().Http().ReadTimeout(), 15000ms);
    EXPECT_EQ(TTaobaoCats().Http().ReadTimeout(), 15000ms);
    EXPECT_EQ(TTaobaoShop().Http().ReadTimeout(), 15000ms);
    EXPECT_EQ(TTaobaokeShop().Http().ReadTimeout(), 15000ms);
    EXPECT_EQ(TTaobaokeItem().Http().ReadTimeout(), 15000ms);
    EXPECT_EQ(TTaobaokeListurl().Http().ReadTimeout(), 15000ms);
}

} // namespace
