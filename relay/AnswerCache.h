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

// What one answer stored under the key counts against the memory cache's bound: the key, the
// three strings and a fixed share for the entry's own bookkeeping.
std::size_t CachedAnswerBytes(std::string_view key, const CachedAnswer &answer);

} // namespace velmora
