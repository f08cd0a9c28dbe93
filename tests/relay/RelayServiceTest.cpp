// The relay's checks, cache, limits and faults, against a loopback gateway that records what
// reaches it.

#include "clients/SignedRequest.h"
#include "common/AnswerCompression.h"
#include "tests/relay/RelayFixture.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;
using RelayFixture::Get;

constexpr std::string_view kItemAnswer =
        R"(<?xml version="1.0" encoding="utf-8" ?><taobaoke_items_get_response><total_results>1</total_results></taobaoke_items_get_response>)";

// An item search of 2010 as the program sends it for a relay, with the query's own additions.
std::string ItemQuery(const std::string &extra = {})
{
    return "app_key=12009127&fields=iid,title&format=xml&keyword=%E8%A3%99&method=taobao.taobaoke."
           "items.get&nick=velmorapub&page_no=1&sign_method=md5&timestamp=2010-01-26%2012%3A29%3A01"
           "&v=2.0"
            + extra;
}

class RelayService : public testing::Test
{
protected:
    void SetUp() override { gateway.SetBody(std::string(kItemAnswer)); }

    void Start(RelaySettings settings = RelayFixture::TestSettings(), std::string itemExtra = {})
    {
        relay = std::make_unique<RelayServer>(
                RelayFixture::PrivateDocument(
                        gateway.BaseUrl() + "/router/rest", {}, {}, itemExtra),
                std::move(settings));
    }

    std::string Ask(const std::string &query) { return Get(relay->Url() + "router/rest?" + query); }

    LoopbackServer gateway;
    std::unique_ptr<RelayServer> relay;
};

struct RefusalCase
{
    const char *name;
    std::string query;
    std::string code; // the gateway's error code the relay answers
};

const RefusalCase kRefusals[] = {
        {"a_second_method", ItemQuery("&method=taobao.tbk.order.get"), "41"},
        {"method_no_section_names",
         "app_key=12009127&method=taobao.tbk.order.details.get&v=2.0",
         "22"},
        {"no_method", "app_key=12009127&v=2.0", "21"},
        {"unknown_parameter", ItemQuery("&order_scene=1"), "41"},
        {"a_signature_of_its_own", ItemQuery("&sign=0123456789ABCDEF0123456789ABCDEF"), "41"},
        {"wrong_key",
         "app_key=99999999&method=taobao.itemcats.get&parent_cid=0&v=2.0&format=xml",
         "29"},
        {"no_key", "method=taobao.itemcats.get&parent_cid=0&v=2.0&format=xml", "29"},
        {"oversized_value",
         ItemQuery().replace(
                 ItemQuery().find("keyword=%E8%A3%99"), 17, "keyword=" + std::string(1100, 'a')),
         "41"},
        {"page_zero", ItemQuery().replace(ItemQuery().find("page_no=1"), 9, "page_no=0"), "41"},
        {"page_past_the_last",
         ItemQuery().replace(ItemQuery().find("page_no=1"), 9, "page_no=101"),
         "41"},
        {"page_not_a_number",
         ItemQuery().replace(ItemQuery().find("page_no=1"), 9, "page_no=1x"),
         "41"},
        {"too_many_parameters",
         [] {
             std::string query = ItemQuery();
             for (int i = 0; i < 64; ++i) {
                 query += "&p" + std::to_string(i) + "=1";
             }
             return query;
         }(),
         "41"},
        {"invalid_utf8",
         ItemQuery().replace(ItemQuery().find("keyword=%E8%A3%99"), 17, "keyword=%FF%FE"),
         "47"},
};

class RelayRefusal : public RelayService, public testing::WithParamInterface<RefusalCase>
{};

TEST_P(RelayRefusal, AnswersTheGatewaysErrorAndForwardsNothing)
{
    Start();
    const std::string answer = Ask(GetParam().query);

    EXPECT_NE(answer.find("<error_response><code>" + GetParam().code + "</code>"),
              std::string::npos)
            << answer;
    EXPECT_TRUE(gateway.Targets().empty());
    EXPECT_EQ(answer.find(RelayFixture::kSecret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Checks, RelayRefusal, testing::ValuesIn(kRefusals), CaseNames::ByName());

TEST_F(RelayService, RefusesInTheFormatAsked)
{
    Start();
    const std::string answer = Ask("app_key=1&format=json&method=taobao.tbk.order.get");
    EXPECT_TRUE(answer.starts_with(R"({"error_response":{"code":)")) << answer;
}

TEST_F(RelayService, RefusesPastTheRateWithTheCallLimitCode)
{
    RelaySettings settings = RelayFixture::TestSettings();
    settings.rate = 1;
    settings.burst = 2;
    Start(settings);
    Ask(ItemQuery());
    Ask(ItemQuery());
    const std::string third = Ask(ItemQuery());
    EXPECT_NE(third.find("<code>7</code>"), std::string::npos) << third;
    const std::string metrics = Get(relay->Url() + "metrics");
    EXPECT_NE(metrics.find(R"(velmora_relay_refusals_total{reason="rate"} 1)"), std::string::npos)
            << metrics;
}

struct CacheCase
{
    const char *name;
    std::string itemExtra; // the item search section's extra group
    std::string gatewayBody;
    std::string secondQuery;
    std::size_t gatewayCalls;
};

const CacheCase kCacheCases[] = {
        {"same_search_later_timestamp_is_a_hit",
         {},
         std::string(kItemAnswer),
         ItemQuery().replace(ItemQuery().find("12%3A29%3A01"), 12, "12%3A29%3A09"),
         1},
        {"another_page_is_a_miss",
         {},
         std::string(kItemAnswer),
         ItemQuery().replace(ItemQuery().find("page_no=1"), 9, "page_no=2"),
         2},
        {"error_answers_are_not_kept",
         {},
         "<error_response><code>7</code></error_response>",
         ItemQuery(),
         2},
        {"json_error_answers_are_not_kept",
         {},
         R"( {"error_response":{"code":15}})",
         ItemQuery(),
         2},
        {"a_section_that_keeps_nothing",
         "<cache_seconds>0</cache_seconds>",
         std::string(kItemAnswer),
         ItemQuery(),
         2},
};

class RelayCache : public RelayService, public testing::WithParamInterface<CacheCase>
{};

TEST_P(RelayCache, CallsTheGatewayOnlyWhenItMust)
{
    const CacheCase &c = GetParam();
    gateway.SetBody(c.gatewayBody);
    Start(RelayFixture::TestSettings(), c.itemExtra);

    EXPECT_EQ(Ask(ItemQuery()), c.gatewayBody);
    EXPECT_EQ(Ask(c.secondQuery), c.gatewayBody);
    EXPECT_EQ(gateway.Targets().size(), c.gatewayCalls);
}

INSTANTIATE_TEST_SUITE_P(Answers, RelayCache, testing::ValuesIn(kCacheCases), CaseNames::ByName());

TEST_F(RelayService, ConcurrentMissesWaitForOneGatewayCall)
{
    gateway.CloseGate();
    gateway.Route("/router/rest", [this](const httplib::Request &, httplib::Response &response) {
        gateway.PassGate();
        response.set_content(std::string(kItemAnswer), "text/xml");
    });
    Start();
    std::vector<std::future<std::string>> answers;
    for (int i = 0; i < 16; ++i) {
        answers.push_back(std::async(std::launch::async, [this] { return Ask(ItemQuery()); }));
    }
    ASSERT_TRUE(gateway.WaitHeld(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the others reach the relay
    gateway.OpenGate();
    for (auto &answer : answers) {
        EXPECT_EQ(answer.get(), kItemAnswer);
    }
    EXPECT_EQ(gateway.Targets().size(), 1u);
}

struct FaultCase
{
    const char *name;
    LoopbackServer::Answer answer;
};

const FaultCase kFaults[] = {
        {"http_500", {500, "oops"}},
        {"garbage", {200, "\x01\x02 not an answer"}},
        {"stalled", {.body = std::string(kItemAnswer), .stall = true}},
        {"trickling_past_the_limit",
         {.body = std::string(4000, ' '), .trickle = std::chrono::milliseconds(5)}},
};

class RelayFault : public RelayService, public testing::WithParamInterface<FaultCase>
{};

TEST_P(RelayFault, AnswersAnErrorInTime)
{
    gateway.SetAnswer(GetParam().answer);
    RelaySettings settings = RelayFixture::TestSettings();
    settings.gatewayTimeout = std::chrono::milliseconds(300);
    Start(settings);
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = Ask(ItemQuery());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(answer.find("<code>15</code>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("isp."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Gateway, RelayFault, testing::ValuesIn(kFaults), CaseNames::ByName());

TEST_F(RelayService, AGatewayThatIsDownGivesAnErrorAnswer)
{
    relay = std::make_unique<RelayServer>(
            RelayFixture::PrivateDocument(ClosedSiteRoot() + "router/rest"),
            RelayFixture::TestSettings());
    EXPECT_NE(Ask(ItemQuery()).find("<code>15</code>"), std::string::npos);
}

// Opens a connection to the relay and sends the bytes; returns what came back until it closed.
std::string Exchange(int port, const std::string &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0) {
        ::close(fd);
        return "connect failed";
    }
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// The gateway's gzip goes on as it came to a client that takes it, decoded to one that does not;
// a gzip answer that decodes past what the relay takes is no answer.
TEST_F(RelayService, PassesTheGatewaysCompressionOn)
{
    const std::string compressed = Gzip(kItemAnswer);
    gateway.SetAnswer({.body = compressed, .contentEncoding = "gzip"});
    Start();
    const std::string request = "GET /router/rest?" + ItemQuery()
            + " HTTP/1.1\r\nHost: r\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n";
    const std::string raw = Exchange(relay->Port(), request);
    EXPECT_TRUE(raw.ends_with("\r\n\r\n" + compressed)) << raw.substr(0, 300);
    EXPECT_NE(raw.find("Content-Encoding: gzip"), std::string::npos);
    EXPECT_EQ(Ask(ItemQuery()), kItemAnswer); // from the cache, to a client taking gzip too
    const std::string plain = Exchange(relay->Port(),
                                       "GET /router/rest?" + ItemQuery()
                                               + " HTTP/1.1\r\nHost: r\r\n"
                                                 "Connection: close\r\n\r\n");
    EXPECT_TRUE(plain.ends_with(std::string(kItemAnswer))) << plain.substr(0, 300);
    EXPECT_EQ(gateway.Targets().size(), 1u);

    gateway.SetAnswer(
            {.body = Gzip(std::string(std::size_t{9} << 20, ' ')), .contentEncoding = "gzip"});
    EXPECT_NE(Ask(ItemQuery("&page_size=40")).find("<code>15</code>"), std::string::npos);
}

// A program keeps its connection to the relay from one request to the next.
TEST_F(RelayService, KeepsAClientsConnectionForItsNextRequest)
{
    Start();
    const std::string request = "GET /router/rest?" + ItemQuery() + " HTTP/1.1\r\nHost: r\r\n\r\n";
    const std::string last = "GET /healthz HTTP/1.1\r\nHost: r\r\nConnection: close\r\n\r\n";
    const std::string answers = Exchange(relay->Port(), request + request + last);
    std::size_t count = 0;
    for (auto at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3u) << answers.substr(0, 300);
    EXPECT_EQ(answers.find("Connection: close"), answers.rfind("Connection: close"));
    EXPECT_EQ(gateway.Targets().size(), 1u);
}

TEST_F(RelayService, HostileClientsAreRefusedAndTheRelayStaysUp)
{
    RelaySettings settings = RelayFixture::TestSettings();
    settings.clientTimeout = std::chrono::seconds(1);
    Start(settings);
    // A request of a megabyte.
    const std::string huge = Exchange(relay->Port(),
                                      "GET /router/rest?" + ItemQuery() + std::string(1 << 20, 'a')
                                              + " HTTP/1.1\r\n\r\n");
    EXPECT_FALSE(huge.starts_with("HTTP/1.1 200")) << huge.substr(0, 100);
    // A thousand parameters: more than a request may bring.
    std::string many = "GET /router/rest?" + ItemQuery();
    for (int i = 0; i < 1000; ++i) {
        many += "&p" + std::to_string(i) + "=1";
    }
    const std::string manyAnswer = Exchange(relay->Port(), many + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(manyAnswer.find("HTTP/1.1 200"), std::string::npos) << manyAnswer.substr(0, 100);
    // A client that says nothing is closed after the client time-out.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(relay->Port(), ""), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(Get(relay->Url() + "healthz"), "ok\n");
    EXPECT_TRUE(gateway.Targets().empty());
}

// Ten thousand connections at once: those over the bound are closed as they come, the rest are
// held, and the relay serves again once they are gone.
TEST_F(RelayService, ConnectionsOverTheBoundAreClosedAtOnce)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    constexpr std::size_t kWanted = 10000;
    // Half the descriptors this process may open where it may not open ten thousand more.
    const std::size_t count = files.rlim_cur > kWanted + 1000 ? kWanted : files.rlim_cur / 2;
    RelaySettings settings = RelayFixture::TestSettings();
    settings.maxConnections = 256;
    Start(settings);

    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(relay->Port()));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> sockets;
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where);
        sockets.push_back(fd);
    }
    // Closed by the relay: reading gives the end of the stream or a reset.
    std::vector<bool> closed(count, false);
    std::size_t closedCount = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::size_t held = settings.maxConnections + 64;
    while (closedCount + held < count && std::chrono::steady_clock::now() < deadline) {
        for (std::size_t i = 0; i < count; ++i) {
            char byte = 0;
            if (!closed[i]
                && (::recv(sockets[i], &byte, 1, MSG_DONTWAIT) == 0 || errno == ECONNRESET)) {
                closed[i] = true;
                ++closedCount;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(closedCount + held, count);
    EXPECT_LT(closedCount, count); // the bound's worth stays open
    for (const int fd : sockets) {
        ::close(fd);
    }
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        served = Get(relay->Url() + "healthz") == "ok\n";
        if (!served) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(served);
    EXPECT_EQ(Get(relay->Url() + "metrics")
                      .find(R"(velmora_relay_refusals_total{reason="connections"} 0)"),
              std::string::npos);
}

TEST_F(RelayService, TheSecretIsInNoAnswerDocumentMetricOrLogLine)
{
    RelaySettings settings = RelayFixture::TestSettings();
    auto log = std::make_shared<std::vector<std::string>>();
    auto logMutex = std::make_shared<std::mutex>();
    settings.accessLog = true;
    settings.logLine = [log, logMutex](std::string_view line) {
        const std::lock_guard lock(*logMutex);
        log->emplace_back(line);
    };
    Start(settings);
    std::string everything = relay->PublicDocument() + Get(relay->DocumentUrl())
            + Get(relay->Url() + "metrics") + Get(relay->Url() + "healthz");
    for (const RefusalCase &c : kRefusals) {
        everything += Ask(c.query);
    }
    everything += Ask(ItemQuery());
    EXPECT_EQ(everything.find(RelayFixture::kSecret), std::string::npos);
    EXPECT_NE(Get(relay->DocumentUrl()).find("<signing>relay</signing>"), std::string::npos);
    EXPECT_EQ(Get(relay->DocumentUrl()).find("app_sec"), std::string::npos);
    const std::lock_guard lock(*logMutex); // no request of the test's runs past here
    EXPECT_GE(log->size(), std::size(kRefusals) + 5);
    for (const std::string &line : *log) {
        // A line names the method or the path, never a query: not the client's, nor the signed one.
        EXPECT_EQ(line.find(RelayFixture::kSecret), std::string::npos) << line;
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
        EXPECT_EQ(line.find("sign"), std::string::npos) << line;
    }
}

} // namespace

} // namespace velmora
