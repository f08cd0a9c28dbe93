// The relay's cache in a shared Redis: a real redis-server on a loopback port, answers that come
// back whole until Redis expires them, values that are not answers, a Redis that goes away, and
// two relays that share one cache in front of one gateway.

#include "relay/AnswerCache.h"
#include "tests/relay/RelayFixture.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using CaseNames::PrintTo;

struct ContextDeleter
{
    void operator()(redisContext *context) const { redisFree(context); }
};

struct ReplyDeleter
{
    void operator()(redisReply *reply) const { freeReplyObject(reply); }
};

using Context = std::unique_ptr<redisContext, ContextDeleter>;
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A redis-server of the test's own on 127.0.0.1, keeping nothing on disk, killed by the test or
// at the latest when this ends.
class RedisServer
{
public:
    RedisServer() { Start(FreeLoopbackPort()); }

    ~RedisServer() { Stop(); }

    RedisServer(const RedisServer &) = delete;
    RedisServer &operator=(const RedisServer &) = delete;

    int Port() const { return m_port; }

    std::string Address() const { return "redis://127.0.0.1:" + std::to_string(m_port); }

    // Starts again on the same port, empty.
    void Restart()
    {
        Stop();
        Start(m_port);
    }

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    // A reply to a command sent as it is written, from a connection of the test's own.
    Reply Command(const std::vector<std::string> &words) const
    {
        const Context context(redisConnect("127.0.0.1", m_port));
        if (!context || context->err != 0) {
            return nullptr;
        }
        std::vector<const char *> argv;
        std::vector<std::size_t> lengths;
        for (const std::string &word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        return Reply(static_cast<redisReply *>(redisCommandArgv(
                context.get(), static_cast<int>(argv.size()), argv.data(), lengths.data())));
    }

    // The names of the keys stored, whatever stored them.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        const Reply reply = Command({"KEYS", "*"});
        for (std::size_t i = 0; reply && i < reply->elements; ++i) {
            keys.emplace_back(reply->element[i]->str, reply->element[i]->len);
        }
        return keys;
    }

private:
    void Start(int port)
    {
        m_port = port;
        const std::string portText = std::to_string(port);
        std::vector<std::string> words = {"redis-server",
                                          "--port",
                                          portText,
                                          "--bind",
                                          "127.0.0.1",
                                          "--save",
                                          "",
                                          "--appendonly",
                                          "no",
                                          "--loglevel",
                                          "warning"};
        std::vector<char *> argv;
        for (std::string &word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Redis ends with the tests, even when they crash; its start-up notes, written to its
            // standard output, would bury the tests' own.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (m_pid < 0) {
            throw std::runtime_error("cannot start redis-server");
        }
        // Bounded: about five seconds for Redis to answer.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (const Reply pong = Command({"PING"});
                pong && pong->type == REDIS_REPLY_STATUS && std::string(pong->str) == "PONG") {
                return;
            }
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("redis-server ended at start on port " + portText
                                         + " (is it installed?)");
            }
            std::this_thread::sleep_for(50ms);
        }
        Stop();
        throw std::runtime_error("redis-server did not answer PING on port " + portText);
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

std::shared_ptr<const CachedAnswer>
Answer(std::string body, std::string gzipped = {}, std::string contentType = "text/xml")
{
    return std::make_shared<const CachedAnswer>(
            CachedAnswer{std::move(body), std::move(gzipped), std::move(contentType)});
}

void ExpectSameAnswer(const std::shared_ptr<const CachedAnswer> &found, const CachedAnswer &stored)
{
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->body, stored.body);
    EXPECT_EQ(found->gzipped, stored.gzipped);
    EXPECT_EQ(found->contentType, stored.contentType);
}

std::string Sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

class RedisCacheTest : public testing::Test
{
protected:
    RedisServer redis;
    // No pause after a failure, so that a test sees the very next call reach Redis again.
    std::unique_ptr<AnswerCache> cache = MakeRedisCache(redis.Address(), {200ms, 0ms});
};

struct StoredCase
{
    const char *name;
    CachedAnswer answer;
};

const StoredCase kStoredAnswers[] = {
        {"xml", {"<items><title>\xE8\xA3\x99</title></items>", "\x1F\x8B\x08gz", "text/xml"}},
        {"empty_strings", {"", "", ""}},
        {"binary_bytes_and_separators",
         {std::string("a\0b\r\n:12:", 9), std::string("\0\0\xFF:", 4), "x:y\n"}},
        {"one_mebibyte", {std::string(std::size_t{1} << 20, 'b'), std::string(4000, 'z'), "json"}},
};

class RedisCacheStored : public RedisCacheTest, public testing::WithParamInterface<StoredCase>
{};

TEST_P(RedisCacheStored, AnswerComesBackWholeUnderItsKeyOnly)
{
    const CachedAnswer &stored = GetParam().answer;
    cache->Store("method=a&q=1", std::make_shared<const CachedAnswer>(stored), 60s);
    ExpectSameAnswer(cache->Find("method=a&q=1"), stored);
    for (const std::string_view other : {"method=a&q=", "method=a&q=12", "", "METHOD=A&Q=1"}) {
        EXPECT_EQ(cache->Find(other), nullptr) << other;
    }
    // Another relay's cache on the same Redis finds it too.
    ExpectSameAnswer(MakeRedisCache(redis.Address())->Find("method=a&q=1"), stored);
}

INSTANTIATE_TEST_SUITE_P(Answers,
                         RedisCacheStored,
                         testing::ValuesIn(kStoredAnswers),
                         CaseNames::ByName());

TEST_F(RedisCacheTest, LaterStoreReplacesTheAnswer)
{
    cache->Store("k", Answer("first"), 60s);
    cache->Store("k", Answer("second"), 60s);
    ExpectSameAnswer(cache->Find("k"), *Answer("second"));
}

TEST_F(RedisCacheTest, RedisExpiresTheAnswerAfterItsLifetime)
{
    cache->Store("short", Answer("body"), 1s);
    cache->Store("long", Answer("body"), 60s);
    ASSERT_NE(cache->Find("short"), nullptr);
    const Reply ttl = redis.Command({"TTL", "velmora-relay:" + Sha256Hex("long")});
    ASSERT_TRUE(ttl && ttl->type == REDIS_REPLY_INTEGER);
    EXPECT_GT(ttl->integer, 50);
    EXPECT_LE(ttl->integer, 60);
    std::this_thread::sleep_for(1100ms); // Redis keeps the time
    EXPECT_EQ(cache->Find("short"), nullptr);
    EXPECT_NE(cache->Find("long"), nullptr);
}

TEST_F(RedisCacheTest, NoLifetimeStoresNothing)
{
    cache->Store("k", Answer("body"), 0s);
    cache->Store("k", Answer("body"), -5s);
    cache->Store("k", nullptr, 60s);
    EXPECT_EQ(cache->Find("k"), nullptr);
    EXPECT_TRUE(redis.Keys().empty());
}

TEST_F(RedisCacheTest, LongKeyIsStoredUnderItsDigest)
{
    const std::string key = "method=taobao.taobaoke.items.get&keyword=" + std::string(1 << 20, 'k');
    cache->Store(key, Answer("body"), 60s);
    ExpectSameAnswer(cache->Find(key), *Answer("body"));
    EXPECT_EQ(cache->Find(key.substr(1)), nullptr);
    EXPECT_EQ(redis.Keys(), std::vector<std::string>{"velmora-relay:" + Sha256Hex(key)});
}

struct TamperCase
{
    const char *name;
    // What the test does to the stored value, given its bytes and its key in Redis.
    std::function<void(const RedisServer &, const std::string &key, const std::string &value)>
            tamper;
};

void Put(const RedisServer &redis, const std::string &key, const std::string &value)
{
    redis.Command({"SET", key, value});
}

const TamperCase kTamperings[] = {
        {"garbage",
         [](auto &redis, auto &key, auto &) {
             Put(redis, key, "garbage");
         }},
        {"empty",
         [](auto &redis, auto &key, auto &) {
             Put(redis, key, "");
         }},
        {"cut_short",
         [](auto &redis, auto &key, auto &value) {
             Put(redis, key, value.substr(0, value.size() - 1));
         }},
        {"extra_byte",
         [](auto &redis, auto &key, auto &value) {
             Put(redis, key, value + "x");
         }},
        {"no_tag",
         [](auto &redis, auto &key, auto &value) {
             Put(redis, key, value.substr(value.find('\n') + 1));
         }},
        {"last_length_beyond_the_end",
         [](auto &redis, auto &key, auto &value) {
             std::string changed = value;
             changed.replace(changed.rfind("2:gz"), 1, "3");
             Put(redis, key, changed);
         }},
        {"length_with_a_leading_zero",
         [](auto &redis, auto &key, auto &value) {
             std::string changed = value;
             changed.insert(changed.find("8:text/xml"), "0");
             Put(redis, key, changed);
         }},
        {"length_with_a_sign",
         [](auto &redis, auto &key, auto &value) {
             std::string changed = value;
             changed.insert(changed.find("8:text/xml"), "+");
             Put(redis, key, changed);
         }},
        {"a_list_in_its_place",
         [](auto &redis, auto &key, auto &) {
             redis.Command({"DEL", key});
             redis.Command({"RPUSH", key, "a"});
         }},
};

class RedisCacheTampered : public RedisCacheTest, public testing::WithParamInterface<TamperCase>
{};

TEST_P(RedisCacheTampered, ValueThatIsNoAnswerIsAMiss)
{
    cache->Store("k", Answer("<items/>", "gz"), 60s);
    const std::vector<std::string> keys = redis.Keys();
    ASSERT_EQ(keys.size(), 1u);
    const Reply stored = redis.Command({"GET", keys.front()});
    ASSERT_TRUE(stored && stored->type == REDIS_REPLY_STRING);
    GetParam().tamper(redis, keys.front(), std::string(stored->str, stored->len));
    EXPECT_EQ(cache->Find("k"), nullptr);
    // The cache goes on working: a new store is found.
    redis.Command({"DEL", keys.front()});
    cache->Store("k", Answer("<again/>"), 60s);
    ExpectSameAnswer(cache->Find("k"), *Answer("<again/>"));
}

INSTANTIATE_TEST_SUITE_P(Values,
                         RedisCacheTampered,
                         testing::ValuesIn(kTamperings),
                         CaseNames::ByName());

TEST_F(RedisCacheTest, StoppedRedisIsAMissAndARestartedOneIsUsedAgain)
{
    cache->Store("k", Answer("body"), 60s);
    ASSERT_NE(cache->Find("k"), nullptr); // a connection is now kept open
    redis.Stop();

    // A large value goes in several writes to the kept connection, which Redis has closed: the
    // write that fails must not end the process.
    EXPECT_NO_THROW(cache->Store("k", Answer(std::string(std::size_t{8} << 20, 'b')), 60s));
    EXPECT_NO_THROW(cache->Store("k", Answer("body"), 60s));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(cache->Find("k"), nullptr);
    EXPECT_EQ(cache->Find("k"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    redis.Restart();
    EXPECT_EQ(cache->Find("k"), nullptr);
    cache->Store("k", Answer("after"), 60s);
    ExpectSameAnswer(cache->Find("k"), *Answer("after"));
}

TEST_F(RedisCacheTest, AfterAFailureRedisIsLeftAloneForThePause)
{
    const auto pausing = MakeRedisCache(redis.Address(), {200ms, 60s});
    pausing->Store("k", Answer("body"), 60s);
    ASSERT_NE(pausing->Find("k"), nullptr);
    redis.Restart(); // the kept connection is now dead, and Redis empty
    EXPECT_EQ(pausing->Find("k"), nullptr);
    pausing->Store("k", Answer("body"), 60s);
    EXPECT_TRUE(redis.Keys().empty());
}

TEST(RedisCacheAddress, ReachesRedisOnlyWhenUsed)
{
    const int closedPort = FreeLoopbackPort();
    const auto cache = MakeRedisCache("redis://127.0.0.1:" + std::to_string(closedPort));
    EXPECT_EQ(cache->Find("k"), nullptr);
    EXPECT_NO_THROW(cache->Store("k", Answer("body"), 60s));
}

TEST(RedisCacheAddress, AcceptsHostsAndPorts)
{
    for (const char *address : {"redis://127.0.0.1:6379",
                                "redis://localhost:1",
                                "redis://cache-1.example.internal:65535",
                                "redis://[::1]:6380"}) {
        EXPECT_NO_THROW(MakeRedisCache(address)) << address;
    }
}

TEST(RedisCacheAddress, RefusesAnythingElse)
{
    for (const char *address : {"",
                                "127.0.0.1:6379",
                                "redis://",
                                "redis://127.0.0.1",
                                "redis://127.0.0.1:",
                                "redis://:6379",
                                "redis://127.0.0.1:0",
                                "redis://127.0.0.1:65536",
                                "redis://127.0.0.1:+6379",
                                "redis://127.0.0.1:63x9",
                                "redis://127.0.0.1:6379/0",
                                "redis://user:password@127.0.0.1:6379",
                                "redis://::1:6379",
                                "redis://[::1:6379",
                                "redis://[]:6379",
                                "rediss://127.0.0.1:6379",
                                "REDIS://127.0.0.1:6379",
                                "http://127.0.0.1:6379"}) {
        EXPECT_THROW(MakeRedisCache(address), std::invalid_argument) << address;
    }
}

// An item search as the program sends it for a relay, made at the given time.
std::string ItemQuery(const std::string &time)
{
    return "app_key=12009127&fields=iid,title&format=xml&keyword=%E8%A3%99&method=taobao.taobaoke."
           "items.get&nick=velmorapub&page_no=1&sign_method=md5&timestamp=2010-01-26%20"
            + time + "&v=2.0";
}

constexpr std::string_view kItemAnswer =
        R"(<?xml version="1.0" encoding="utf-8" ?><taobaoke_items_get_response><total_results>1</total_results></taobaoke_items_get_response>)";

TEST_F(RedisCacheTest, TwoRelaysSharingRedisCallTheGatewayOnce)
{
    LoopbackServer gateway;
    gateway.SetBody(std::string(kItemAnswer));
    const std::string document = RelayFixture::PrivateDocument(gateway.BaseUrl() + "/router/rest");
    RelaySettings settings = RelayFixture::TestSettings();
    settings.cacheAddress = redis.Address();
    const RelayServer first(document, settings);
    const RelayServer second(document, settings);
    ASSERT_NE(first.Port(), second.Port());

    EXPECT_EQ(RelayFixture::Get(first.Url() + "router/rest?" + ItemQuery("12%3A29%3A01")),
              kItemAnswer);
    EXPECT_EQ(RelayFixture::Get(second.Url() + "router/rest?" + ItemQuery("12%3A29%3A09")),
              kItemAnswer);
    EXPECT_EQ(gateway.Targets().size(), 1u);
    EXPECT_EQ(redis.Keys().size(), 1u);
}

TEST_F(RedisCacheTest, RelayWithoutItsRedisServesFromTheGateway)
{
    LoopbackServer gateway;
    gateway.SetBody(std::string(kItemAnswer));
    RelaySettings settings = RelayFixture::TestSettings();
    settings.cacheAddress = redis.Address();
    const RelayServer relay(RelayFixture::PrivateDocument(gateway.BaseUrl() + "/router/rest"),
                            settings);
    redis.Stop();
    for (const char *time : {"12%3A29%3A01", "12%3A29%3A09"}) {
        EXPECT_EQ(RelayFixture::Get(relay.Url() + "router/rest?" + ItemQuery(time)), kItemAnswer);
    }
    EXPECT_EQ(gateway.Targets().size(), 2u);
}

TEST(RedisCacheRelay, BadCacheAddressStopsTheStart)
{
    RelaySettings settings = RelayFixture::TestSettings();
    settings.cacheAddress = "redis://127.0.0.1";
    EXPECT_THROW(
            RelayServer(RelayFixture::PrivateDocument("http://127.0.0.1:1/router/rest"), settings),
            std::exception);
}

} // namespace

} // namespace velmora
