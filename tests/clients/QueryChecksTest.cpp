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
#include <stop_token>
#include <string>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// A traits type missing one of its parts is refused by the concept, not deep in the pipeline.
struct TraitsWithoutParse : TaobaoShopTraits
{
    // Deleting Parse removes the member that ServiceTraits requires, so the concept must reject
    // the type at compile time.
    static void Parse() = delete;
};

struct TraitsThatClearWithoutClear : TaobaoShopTraits
{
    // With kClearsResults true the concept also requires Clear, and it is deleted just below, so
    // this type must be rejected as well.
    static constexpr bool kClearsResults = true;
    static void Clear() = delete;
};

static_assert(ServiceTraits<TaobaoShopTraits>);
static_assert(!ServiceTraits<TraitsWithoutParse>);
static_assert(!ServiceTraits<TraitsThatClearWithoutClear>);
// A result type is not a traits type, even though it shares names with one.
static_assert(!ServiceTraits<TaobaoShopInfo>);

// Runs one Query on a new client with only the gateway set in Name and default Info and XML, and
// returns its flag; prepare may change the client first.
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
    // Query writes the result pointer through this reference.
    const typename Client::Result *result = nullptr;
    return client.Query(conditions, {}, name, {}, result);
}

// requestExpected says whether the conditions are complete enough for one request to reach the
// server.
struct CheckCase
{
    const char *label;
    std::function<int(const std::string &gateway)> send;
    bool requestExpected;
};

// Each client has its own required values, and either an app key or an app secret alone meets the
// credential requirement, as the cases sending with only one of them show.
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
             // A keyword takes the place of a category, and a secret without a key is enough.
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
    // A new server for each case, so Targets() counts only that case's request.
    for (const auto &c : kCheckCases) {
        LoopbackServer server;
        // The error answer makes a sent request fail too, so every case returns 0 and only the
        // request count tells sent from unsent.
        server.SetBody("<error_response/>");
        EXPECT_EQ(c.send(server.BaseUrl() + "/router/rest"), 0) << c.label;
        EXPECT_EQ(server.Targets().size(), c.requestExpected ? 1u : 0u) << c.label;
    }
}

TEST(QueryChecksTest, TheOutcomeSaysThatNothingWasSent)
{
    TTaobaoShop client;
    const TaobaoShopInfo *result = nullptr;
    // With no nick the shop query stops before any request, which is why no gateway is needed
    // here.
    EXPECT_EQ(client.Query({.app_key = "k"}, {}, {}, {}, result), 0);
    EXPECT_EQ(client.LastOutcome().status, CallStatus::MissingValues);
    // An elapsed time of zero shows that no transfer was started.
    EXPECT_EQ(client.LastOutcome().transfer.elapsed, std::chrono::milliseconds(0));
}

TEST(QueryChecksTest, DefaultsAreAppliedToTheClientsCopyOnly)
{
    LoopbackServer server;
    // item_cats is the element this client checks for, so even an answer with no categories makes
    // the call succeed.
    server.SetBody("<r><item_cats/></r>");
    TTaobaoCats client;
    TaobaoCatsConditions conditions;
    conditions.app_key = "k";
    TaobaoCatsName names;
    names.gateway_url = server.BaseUrl() + "/router/rest";
    names.fields = "columns";
    const ATaobaoCatsInfo *rows = nullptr;
    ASSERT_EQ(client.Query(conditions, {}, names, {}, rows), 1);

    // The client filled in parent_cid and method on the copy it keeps, which LastConditions shows.
    EXPECT_EQ(client.LastConditions().parent_cid, "0");
    EXPECT_EQ(client.LastConditions().method, "taobao.itemcats.get");
    EXPECT_EQ(client.LastName().fields, "columns") << "a configured name is kept";
    // With no XML names given, the element name defaults to item_cats.
    EXPECT_EQ(client.LastXML().item_cats, "item_cats");

    // conditions was not changed by the first call, so this second call still comes without
    // parent_cid.
    conditions.cids = "16,30";
    ASSERT_EQ(client.Query(conditions, {}, names, {}, rows), 1);
    // Once cids are given, the client does not add the default parent id "0".
    EXPECT_EQ(client.LastConditions().parent_cid, "") << "ids given: no parent is made up";
}

struct TransportCase
{
    const char *label;
    // Answer fields as used here: HTTP status, body, content type, whether the server stalls, and
    // an announced length that can be longer than the body.
    LoopbackServer::Answer answer;
    CallStatus status;
    TransferStatus transfer;
};

// Holds the taobaoke_item element that the keyword link client checks for, so it is a complete
// answer for that client.
const std::string kWholeAnswer =
        "<r><taobaoke_item><keyword_click_url>u</keyword_click_url></taobaoke_item></r>";

// The HTTP status and the completeness of the transfer decide the result before the body does: a
// 500 fails even with the check element in the body, and a transfer that is shorter than its
// announced length fails even though its body parses. A complete transfer of bad XML is NotXml
// with a transfer status of Ok.
const TransportCase kTransportCases[] = {
        {"HTTP 500, even with the check element in the body",
         {500, "<r><taobaoke_item/></r>"},
         CallStatus::Transport,
         TransferStatus::HttpStatus},
        {"a stalled answer",
         {200, "", "text/xml", true},
         CallStatus::Transport,
         TransferStatus::TimedOut},
        {"a complete transfer of unfinished XML",
         {200, "<r><taobaoke_item><keyword_click_url>u</keyword_click_url>"},
         CallStatus::NotXml,
         TransferStatus::Ok},
        {"a transfer cut off before its announced length, although what arrived is a whole answer",
         {200, kWholeAnswer, "text/xml", false, kWholeAnswer.size() + 100},
         CallStatus::Transport,
         TransferStatus::TransportError},
};

TEST(QueryChecksTest, TransportFailuresEndInZero)
{
    LoopbackServer server;
    // One server is reused, with a new answer and a new client for each case.
    for (const TransportCase &c : kTransportCases) {
        server.SetAnswer(c.answer);
        TTaobaokeListurl client;
        // Keeps the stalled case short; it must end with TimedOut and not with the client's
        // default wait.
        client.Http().SetReadTimeout(300ms);
        TaobaokeListurlName names;
        names.gateway_url = server.BaseUrl() + "/router/rest";
        const TaobaokeListurlInfo *result = nullptr;
        EXPECT_EQ(client.Query({.q = "x", .nick = "p", .app_key = "k"}, {}, names, {}, result), 0)
                << c.label;
        EXPECT_EQ(client.LastOutcome().status, c.status) << c.label;
        EXPECT_EQ(client.LastOutcome().transfer.status, c.transfer)
                << c.label << ": " << client.LastOutcome().transfer.message;
    }
}

// The program's stop reaches the clients through their HTTP client; it must end the load of an
// answer already fetched as well, since a large one takes a while.
TEST(QueryChecksTest, AStopRequestedOnTheHttpClientEndsTheReadingOfTheAnswer)
{
    // ReadAnswer is called directly, without Query or a server, so the answer is read without any
    // transfer.
    TTaobaokeListurl client;
    client.FillDefaults();
    std::stop_source stop;
    client.Http().SetStopToken(stop.get_token());
    // The first read must succeed, so the failure after the stop comes from the stop and not from
    // the answer.
    ASSERT_TRUE(client.ReadAnswer(kWholeAnswer)) << client.LastOutcome().detail;

    // The stop is requested on the token given to the HTTP client, after that client's first use.
    stop.request_stop();
    EXPECT_FALSE(client.ReadAnswer(kWholeAnswer));
    // A stopped load is reported like unreadable XML, and the detail tells the two cases apart.
    EXPECT_EQ(client.LastOutcome().status, CallStatus::NotXml);
    EXPECT_EQ(client.LastOutcome().detail, "the load was stopped");
}

// Asks the client with the values it needs against the server, with a read time-out of 150 ms,
// and expects the call to fail on that time-out.
template <class Client>
void ExpectTimeOut(const std::string &label,
                   const std::string &root,
                   typename Client::Conditions conditions)
{
    // Every client needs an app key, so it is set here and callers pass only their own required
    // values.
    conditions.app_key = "k";
    Client client;
    // The client's HTTP read time-out is set to 150 ms.
    client.Http().SetReadTimeout(150ms);
    typename Client::Name name;
    name.gateway_url = root + "/router/rest";
    const typename Client::Result *result = nullptr;
    EXPECT_EQ(client.Query(conditions, {}, name, {}, result), 0) << label;
    EXPECT_EQ(client.LastOutcome().status, CallStatus::Transport) << label;
    EXPECT_EQ(client.LastOutcome().transfer.status, TransferStatus::TimedOut)
            << label << ": " << client.LastOutcome().transfer.message;
    // Far above the time-out asked for, far below the 15 s default that a client ignoring it
    // would wait.
    EXPECT_LT(client.LastOutcome().transfer.elapsed, 10s) << label;
}

TEST(QueryChecksTest, EveryClientGivesUpAStalledAnswerAtItsReadTimeOut)
{
    // One stalling server serves all six clients, and each gets the fewest conditions it needs to
    // send a request.
    LoopbackServer stalling;
    stalling.SetAnswer({200, "", "text/xml", true});
    const std::string root = stalling.BaseUrl();
    ExpectTimeOut<TTaobaokeItem>("item", root, {.cid = "16", .nick = "p"});
    ExpectTimeOut<TTaobaoUsers>("users", root, {.nicks = "a,"});
    ExpectTimeOut<TTaobaoCats>("cats", root, {});
    ExpectTimeOut<TTaobaoShop>("shop", root, {.nick = "a"});
    ExpectTimeOut<TTaobaokeShop>("shop link", root, {.nick = "p", .sids = "1"});
    ExpectTimeOut<TTaobaokeListurl>("keyword link", root, {.q = "x", .nick = "p"});
}

// Each read waits 30 ms only, but the whole answer would take 30 s: the bound of four read
// time-outs ends it.
TEST(QueryChecksTest, ATricklingAnswerEndsAtTheWholeAnswerBound)
{
    LoopbackServer trickling;
    // One byte comes every 30 ms, so 1000 bytes would take 30 s. No single read waits the 150 ms
    // time-out, yet the call must still end, at about four read time-outs (600 ms), with TimedOut.
    trickling.SetAnswer({.body = std::string(1000, 'x'), .trickle = 30ms});
    ExpectTimeOut<TTaobaokeItem>("item", trickling.BaseUrl(), {.cid = "16", .nick = "p"});
}

} // namespace

} // namespace velmora
