#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A gateway answer as the relay hands it out: the body as the gateway sent it and, for a client
// that takes gzip, the same body compressed (empty when not worth compressing).
struct CachedAnswer
{
    std::string body;
    std::string gzipped;
    std::string contentType;
};

// Where the relay keeps good answers for identical requests, each for the time its section
// allows. Thread-safe.
class AnswerCache
{
public:
    virtual ~AnswerCache() = default;

    // The answer stored under the key, unless it has expired (an expired one is dropped).
    virtual std::shared_ptr<const CachedAnswer> Find(std::string_view key) = 0;

    // Keeps the answer for the given time; a zero time keeps nothing.
    virtual void Store(std::string_view key,
                       std::shared_ptr<const CachedAnswer> answer,
                       std::chrono::seconds lifetime) = 0;
};

// The answers in this process's memory, at most maxBytes of keys and bodies in all: the least
// recently used go first to make room, and an answer larger than the whole bound is not kept.
std::unique_ptr<AnswerCache> MakeMemoryCache(std::size_t maxBytes);

// The same, reading the time from `now`, so that expiry can be tested without waiting.
std::unique_ptr<AnswerCache>
MakeMemoryCache(std::size_t maxBytes, std::function<std::chrono::steady_clock::time_point()> now);

// How long the Redis cache waits for Redis: each connection and each command at most `timeout`,
// and after a failure it leaves Redis alone for `retryPause` (every call a miss meanwhile), so
// that a Redis that is down or unreachable costs the relay's requests no waiting.
struct RedisCacheTimings
{
    std::chrono::milliseconds timeout{200};
    std::chrono::milliseconds retryPause{1000};
};

// The answers in a shared Redis at `address` (redis://HOST:PORT), so that relays behind one web
// server share them; each expires on Redis's own clock. Redis being down, slow or holding a value
// that is not an answer makes Find a miss and Store a no-op: nothing is ever raised by them.
// Raises std::invalid_argument for an address not of that form; connects only when first used.
std::unique_ptr<AnswerCache> MakeRedisCache(std::string_view address);
std::unique_ptr<AnswerCache> MakeRedisCache(std::string_view address, RedisCacheTimings timings);

// What one answer stored under the key counts against the memory cache's bound: the key, the
// three strings and a fixed share for the entry's own bookkeeping.
std::size_t CachedAnswerBytes(std::string_view key, const CachedAnswer &answer);

} // namespace velmora
