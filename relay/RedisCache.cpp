#include "relay/AnswerCache.h"

#include <hiredis/hiredis.h>
#include <openssl/evp.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <csignal>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kScheme = "redis://";
// Every key of the relay's starts so, leaving the rest of a shared Redis to others.
constexpr std::string_view kKeyPrefix = "velmora-relay:";
// Starts every stored answer: a value without it, or of another layout, is not ours to hand out.
constexpr std::string_view kValueTag = "velmora-answer/1\n";
// Idle connections kept for the next call; more are opened when more calls run at once.
constexpr std::size_t kMaxIdle = 8;

struct RedisAddress
{
    std::string host;
    int port = 0;
};

bool IsHostName(std::string_view host)
{
    return !host.empty() && std::ranges::all_of(host, [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

bool IsIpv6(std::string_view host)
{
    return !host.empty() && std::ranges::all_of(host, [](unsigned char c) {
        return std::isxdigit(c) || c == ':' || c == '.';
    });
}

RedisAddress ParseAddress(std::string_view address)
{
    const auto bad = [&](std::string_view why) {
        return std::invalid_argument("the cache address " + std::string(address) + " "
                                     + std::string(why) + ": write redis://HOST:PORT");
    };
    if (!address.starts_with(kScheme)) {
        throw bad("does not start with redis://");
    }
    const std::string_view rest = address.substr(kScheme.size());
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        throw bad("names no port");
    }
    std::string_view host = rest.substr(0, colon);
    const std::string_view portText = rest.substr(colon + 1);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
        if (!IsIpv6(host)) {
            throw bad("has no IPv6 address between its brackets");
        }
    } else if (!IsHostName(host)) {
        throw bad("has no host name or address before the port");
    }
    int port = 0;
    const char *end = portText.data() + portText.size();
    const bool digits = !portText.empty() && portText.size() <= 5
            && std::ranges::all_of(portText, [](unsigned char c) { return std::isdigit(c); });
    if (!digits || std::from_chars(portText.data(), end, port).ptr != end || port < 1
        || port > 65535) {
        throw bad("has no port from 1 to 65535 at its end");
    }
    return {std::string(host), port};
}

// The cache's keys are requests of any length; a digest keeps Redis's keys short and even.
std::string StorageKey(std::string_view key)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string storage(kKeyPrefix);
    for (unsigned int i = 0; i < length; ++i) {
        storage += kHex[digest[i] >> 4];
        storage += kHex[digest[i] & 0x0F];
    }
    return storage;
}

// The tag, then the content type, the body and the gzipped body, each as its decimal length, a
// colon and its bytes.
std::string Serialize(const CachedAnswer &answer)
{
    std::string value(kValueTag);
    for (const std::string *field : {&answer.contentType, &answer.body, &answer.gzipped}) {
        value += std::to_string(field->size());
        value += ':';
        value += *field;
    }
    return value;
}

// One length-prefixed field from the front of `value`, which loses it; nothing when malformed.
std::optional<std::string> TakeField(std::string_view &value)
{
    const std::size_t colon = value.find(':');
    if (colon == 0 || colon == std::string_view::npos || (colon > 1 && value.front() == '0')) {
        return std::nullopt;
    }
    std::size_t length = 0;
    const char *end = value.data() + colon;
    const auto [stop, error] = std::from_chars(value.data(), end, length);
    if (error != std::errc{} || stop != end || length > value.size() - colon - 1) {
        return std::nullopt;
    }
    std::string field(value.substr(colon + 1, length));
    value.remove_prefix(colon + 1 + length);
    return field;
}

std::shared_ptr<const CachedAnswer> Deserialize(std::string_view value)
{
    if (!value.starts_with(kValueTag)) {
        return nullptr;
    }
    value.remove_prefix(kValueTag.size());
    auto contentType = TakeField(value);
    auto body = contentType ? TakeField(value) : std::nullopt;
    auto gzipped = body ? TakeField(value) : std::nullopt;
    if (!gzipped || !value.empty()) {
        return nullptr;
    }
    return std::make_shared<const CachedAnswer>(
            CachedAnswer{std::move(*body), std::move(*gzipped), std::move(*contentType)});
}

// hiredis writes with write(2), so a connection that Redis has closed raises SIGPIPE, which
// would end the process. This holds the signal back in the calling thread while it talks to
// Redis, and takes any that the talk raised before letting signals through again.
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_wasPending = IsPending();
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }

    ~SigpipeHeld()
    {
        if (!m_wasPending && IsPending()) {
            const timespec noWait{};
            sigtimedwait(&m_pipe, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

    SigpipeHeld(const SigpipeHeld &) = delete;
    SigpipeHeld &operator=(const SigpipeHeld &) = delete;

private:
    static bool IsPending()
    {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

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

timeval AsTimeval(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()),
            static_cast<suseconds_t>((duration - seconds).count() * 1000)};
}

class RedisCache final : public AnswerCache
{
public:
    RedisCache(RedisAddress address, RedisCacheTimings timings)
        : m_address(std::move(address))
        , m_timings(timings)
    {}

    std::shared_ptr<const CachedAnswer> Find(std::string_view key) override
    {
        try {
            const Reply reply = Run({"GET", StorageKey(key)});
            if (!reply || reply->type != REDIS_REPLY_STRING) {
                return nullptr;
            }
            return Deserialize({reply->str, reply->len});
        } catch (...) {
            return nullptr; // out of memory, or no digest: the gateway answers instead
        }
    }

    void Store(std::string_view key,
               std::shared_ptr<const CachedAnswer> answer,
               std::chrono::seconds lifetime) override
    {
        if (!answer || lifetime <= std::chrono::seconds::zero()) {
            return;
        }
        try {
            Run({"SET",
                 StorageKey(key),
                 Serialize(*answer),
                 "EX",
                 std::to_string(lifetime.count())});
        } catch (...) {
            // A store that cannot be made leaves the answer uncached, nothing more.
        }
    }

private:
    // The reply to one command; nothing when Redis cannot be reached or the connection fails.
    Reply Run(std::initializer_list<std::string> words)
    {
        Context context = Take();
        if (!context) {
            return nullptr;
        }
        std::vector<const char *> argv;
        std::vector<std::size_t> lengths;
        for (const std::string &word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        Reply reply;
        {
            const SigpipeHeld held;
            reply.reset(static_cast<redisReply *>(redisCommandArgv(
                    context.get(), static_cast<int>(argv.size()), argv.data(), lengths.data())));
        }
        if (!reply || context->err != 0) {
            Failed();
            return nullptr;
        }
        Give(std::move(context));
        return reply;
    }

    // An idle connection, or a new one; nothing while Redis is left alone after a failure.
    Context Take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                Context context = std::move(m_idle.back());
                m_idle.pop_back();
                return context;
            }
            if (Clock::now() < m_retryAt) {
                return nullptr;
            }
        }
        const timeval timeout = AsTimeval(m_timings.timeout);
        Context context(redisConnectWithTimeout(m_address.host.c_str(), m_address.port, timeout));
        if (!context || context->err != 0 || redisSetTimeout(context.get(), timeout) != REDIS_OK) {
            Failed();
            return nullptr;
        }
        return context;
    }

    void Give(Context context)
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(std::move(context));
        }
    }

    // The idle connections likely share the failed one's fate (a restarted or unreachable
    // Redis): they go too, and Redis is left alone for a while.
    void Failed()
    {
        std::vector<Context> dropped;
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_idle);
        m_retryAt = Clock::now() + m_timings.retryPause;
    }

    const RedisAddress m_address;
    const RedisCacheTimings m_timings;
    std::mutex m_mutex;
    std::vector<Context> m_idle;
    Clock::time_point m_retryAt{};
};

} // namespace

std::unique_ptr<AnswerCache> MakeRedisCache(std::string_view address)
{
    return MakeRedisCache(address, RedisCacheTimings{});
}

std::unique_ptr<AnswerCache> MakeRedisCache(std::string_view address, RedisCacheTimings timings)
{
    return std::make_unique<RedisCache>(ParseAddress(address), timings);
}

} // namespace velmora
