// The relay's memory cache: answers come back until they expire, the least recently used make
// room under the byte bound, and the bound holds whatever the callers do at once.

#include "relay/AnswerCache.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wraps the three parts into a shared, immutable answer. The tests compare what Find returns
// against this pointer, so a match means the very object that was stored came back.
std::shared_ptr<const CachedAnswer>
Answer(std::string body, std::string gzipped = {}, std::string contentType = "text/xml")
{
    return std::make_shared<const CachedAnswer>(
            CachedAnswer{std::move(body), std::move(gzipped), std::move(contentType)});
}

// A clock the test moves by hand.
struct TestClock
{
    // Starts at a fixed point well past the clock's zero, so the result never depends on real
    // time. Tests move time forward only by adding to now.
    Clock::time_point now = Clock::time_point{} + 1000h;

    std::function<Clock::time_point()> Reader()
    {
        // Captures this rather than a copy of now, so the cache sees every later change. The
        // TestClock must therefore outlive any cache given this reader.
        return [this] {
            return now;
        };
    }
};

// Room for exactly `count` answers like Answer(body) under keys of the same length as `key`.
std::size_t RoomFor(std::size_t count, std::string_view key, const std::string &body)
{
    // Multiplies the counted size of one entry, key plus answer, by count. For example, RoomFor(3,
    // "k", "body") fits three entries under keys "a", "b" and "c", because CacheSizeTest shows a
    // key counts only by its length.
    return count * CachedAnswerBytes(key, *Answer(body));
}

TEST(CacheTest, StoredAnswerIsFoundUnderItsKeyOnly)
{
    // A bound of 1 << 20 bytes is far more than one small entry needs, so no eviction takes part
    // in this test.
    const auto cache = MakeMemoryCache(1 << 20);
    const auto answer = Answer("<items/>", "gz", "application/xml");
    cache->Store("method=a&q=1", answer, 60s);
    EXPECT_EQ(cache->Find("method=a&q=1"), answer);
    // The near misses are a prefix, a longer key, the empty key and the same key in other case.
    // Each must miss, so lookup is by exact, case-sensitive key.
    for (const std::string_view other : {"method=a&q=", "method=a&q=12", "", "METHOD=A&Q=1"}) {
        EXPECT_EQ(cache->Find(other), nullptr) << other;
    }
    // A second cache starts empty and shares nothing with the first.
    EXPECT_EQ(MakeMemoryCache(1 << 20)->Find("method=a&q=1"), nullptr);
}

// Each case stores under "k" with lifetime, advances the clock by elapsed, and expects Find to
// succeed exactly when found is set.
struct ExpiryCase
{
    const char *name;
    std::chrono::seconds lifetime;
    std::chrono::seconds elapsed;
    bool found;
};

class CacheExpiryTest : public testing::TestWithParam<ExpiryCase>
{};

TEST_P(CacheExpiryTest, AnswerLastsItsLifetime)
{
    TestClock clock;
    const auto cache = MakeMemoryCache(1 << 20, clock.Reader());
    cache->Store("k", Answer("body"), GetParam().lifetime);
    clock.now += GetParam().elapsed;
    EXPECT_EQ(cache->Find("k") != nullptr, GetParam().found);
}

using CaseNames::PrintTo;

// Taken together, the cases show that an answer lives while elapsed is less than lifetime and is
// gone once elapsed reaches it (10s after 10s misses). A zero or negative lifetime is never found,
// even with no time passed.
INSTANTIATE_TEST_SUITE_P(Lifetimes,
                         CacheExpiryTest,
                         testing::Values(ExpiryCase{"FreshlyStored", 10s, 0s, true},
                                         ExpiryCase{"OneSecondLeft", 10s, 9s, true},
                                         ExpiryCase{"AtItsEnd", 10s, 10s, false},
                                         ExpiryCase{"LongAfter", 10s, 3600s, false},
                                         ExpiryCase{"ZeroLifetime", 0s, 0s, false},
                                         ExpiryCase{"NegativeLifetime", -5s, 0s, false}),
                         CaseNames::ByName{});

TEST(CacheTest, ExpiredAnswerMetByFindFreesItsRoom)
{
    TestClock clock;
    // Room for exactly two entries, so a third store must free space from somewhere.
    const auto cache = MakeMemoryCache(RoomFor(2, "a", "body"), clock.Reader());
    cache->Store("a", Answer("body"), 1s);
    cache->Store("b", Answer("body"), 100s);
    ASSERT_NE(cache->Find("a"), nullptr); // "b" is now the least recently used
    clock.now += 2s;
    // Finding "a" expired must drop it and give back its room. Otherwise storing "c" would evict
    // "b", the least recently used, and the next check would fail.
    EXPECT_EQ(cache->Find("a"), nullptr);
    cache->Store("c", Answer("body"), 100s);
    EXPECT_NE(cache->Find("b"), nullptr);
    EXPECT_NE(cache->Find("c"), nullptr);
}

TEST(CacheTest, ZeroLifetimeOrOversizedAnswerReplacesWhatTheKeyHeld)
{
    // The bound fits one entry, so the oversized body below cannot be kept at all.
    const auto cache = MakeMemoryCache(RoomFor(1, "k", "body"));
    cache->Store("k", Answer("body"), 60s);
    // A zero-lifetime store must not leave the older answer in place. The key ends up empty rather
    // than still holding "body".
    cache->Store("k", Answer("newer"), 0s);
    EXPECT_EQ(cache->Find("k"), nullptr);
    cache->Store("k", Answer("body"), 60s);
    // Likewise, an answer too big to keep still removes what the key held before.
    cache->Store("k", Answer("a body larger than the bound"), 60s);
    EXPECT_EQ(cache->Find("k"), nullptr);
}

TEST(CacheTest, AnswerLargerThanTheBoundIsNotKeptAndEvictsNothing)
{
    const auto small = Answer("s");
    const auto large = Answer(std::string(4096, 'x'));
    // The bound is one byte short of the large entry, so that entry alone cannot fit. Because it
    // is refused outright, "small" must survive rather than be evicted for nothing.
    const std::size_t bound = CachedAnswerBytes("large", *large) - 1;
    const auto cache = MakeMemoryCache(bound);
    cache->Store("small", small, 60s);
    cache->Store("large", large, 60s);
    EXPECT_EQ(cache->Find("large"), nullptr);
    EXPECT_EQ(cache->Find("small"), small);

    // One that fills the bound exactly is kept.
    const auto exact = Answer(std::string(4095, 'x'));
    // Checks the premise that one fewer body byte lowers the count by one, so this entry fills the
    // bound exactly. The bound is inclusive.
    ASSERT_EQ(CachedAnswerBytes("large", *exact), bound);
    cache->Store("large", exact, 60s);
    EXPECT_EQ(cache->Find("large"), exact);
    // The exact-fit entry needs the whole bound, so "small" must go to make room.
    EXPECT_EQ(cache->Find("small"), nullptr);
}

struct SizeCase
{
    const char *name;
    std::string key;
    CachedAnswer answer;
    // Counts bytes beyond an empty answer under an empty key. Expected values are the summed
    // lengths of each non-empty part.
    std::size_t extraBytes; // beyond an empty answer under an empty key
};

class CacheSizeTest : public testing::TestWithParam<SizeCase>
{};

TEST_P(CacheSizeTest, EveryPartOfAnEntryCountsAgainstTheBound)
{
    const SizeCase &sizeCase = GetParam();
    const std::size_t bytes = CachedAnswerBytes(sizeCase.key, sizeCase.answer);
    // The size must be the base cost of an empty entry plus one byte per character in each part.
    EXPECT_EQ(bytes, CachedAnswerBytes("", CachedAnswer{}) + sizeCase.extraBytes);

    const auto answer = std::make_shared<const CachedAnswer>(sizeCase.answer);
    // A bound one byte below the entry's size keeps nothing, while a bound equal to it keeps the
    // entry. This pins the limit at exactly the computed size.
    const auto tight = MakeMemoryCache(bytes - 1);
    tight->Store(sizeCase.key, answer, 60s);
    EXPECT_EQ(tight->Find(sizeCase.key), nullptr);
    const auto enough = MakeMemoryCache(bytes);
    enough->Store(sizeCase.key, answer, 60s);
    EXPECT_EQ(enough->Find(sizeCase.key), answer);
}

// ContentType counts the 16 characters of "application/json". All adds "key" 3, "body" 4, "gz" 2
// and "text/xml" 8.
INSTANTIATE_TEST_SUITE_P(
        Parts,
        CacheSizeTest,
        testing::Values(SizeCase{"Empty", "", {}, 0},
                        SizeCase{"Key", std::string(100, 'k'), {}, 100},
                        SizeCase{"Body", "", {std::string(200, 'b'), "", ""}, 200},
                        SizeCase{"Gzipped", "", {"", std::string(300, 'g'), ""}, 300},
                        SizeCase{"ContentType", "", {"", "", "application/json"}, 16},
                        SizeCase{"All", "key", {"body", "gz", "text/xml"}, 3 + 4 + 2 + 8}),
        CaseNames::ByName{});

// A run of stores ("+k") and finds ("?k") against a cache with room for three entries, and the
// keys that are left.
struct EvictionCase
{
    const char *name;
    std::vector<std::string> steps;
    std::set<std::string> kept;
};

class CacheEvictionTest : public testing::TestWithParam<EvictionCase>
{};

TEST_P(CacheEvictionTest, LeastRecentlyUsedMakeRoom)
{
    const auto cache = MakeMemoryCache(RoomFor(3, "k", "body"));
    for (const std::string &step : GetParam().steps) {
        // The first character chooses the operation, '+' for store and anything else for find. The
        // rest is the key.
        const std::string key = step.substr(1);
        if (step[0] == '+') {
            cache->Store(key, Answer("body"), 60s);
        } else {
            cache->Find(key);
        }
    }
    std::set<std::string> kept;
    // These checks run after every step, so the recency they add no longer matters.
    for (const std::string key : {"a", "b", "c", "d", "e"}) {
        if (cache->Find(key)) {
            kept.insert(key);
        }
    }
    EXPECT_EQ(kept, GetParam().kept);
}

// Trace of TwoGoForTwo: after +a +b +c the order from oldest is a, b, c. Then ?b gives a, c, b, +d
// evicts a, and +e evicts c, leaving b, d and e.
INSTANTIATE_TEST_SUITE_P(
        Runs,
        CacheEvictionTest,
        testing::Values(
                EvictionCase{"AllFit", {"+a", "+b", "+c"}, {"a", "b", "c"}},
                EvictionCase{"OldestStoredGoes", {"+a", "+b", "+c", "+d"}, {"b", "c", "d"}},
                EvictionCase{
                        "RecentlyFoundSurvives", {"+a", "+b", "+c", "?a", "+d"}, {"a", "c", "d"}},
                EvictionCase{"MissDoesNotRefresh", {"+a", "+b", "+c", "?e", "+d"}, {"b", "c", "d"}},
                EvictionCase{"RestoringRefreshes", {"+a", "+b", "+c", "+a", "+d"}, {"a", "c", "d"}},
                EvictionCase{"TwoGoForTwo", {"+a", "+b", "+c", "?b", "+d", "+e"}, {"b", "d", "e"}}),
        CaseNames::ByName{});

TEST(CacheTest, LargerAnswerEvictsAsManyAsItNeeds)
{
    const auto cache = MakeMemoryCache(RoomFor(3, "k", "body"));
    for (const std::string key : {"a", "b", "c"}) {
        cache->Store(key, Answer("body"), 60s);
    }
    // Two entries' worth of room under one key.
    const std::string body(CachedAnswerBytes("k", *Answer("body")) + 4, 'x');
    ASSERT_EQ(CachedAnswerBytes("d", *Answer(body)), RoomFor(2, "k", "body"));
    // The cache holds 3S out of a 3S bound and needs 2S free. Evicting the two oldest, "a" then
    // "b", is just enough, so "c" stays.
    cache->Store("d", Answer(body), 60s);
    EXPECT_EQ(cache->Find("a"), nullptr);
    EXPECT_EQ(cache->Find("b"), nullptr);
    EXPECT_NE(cache->Find("c"), nullptr);
    EXPECT_NE(cache->Find("d"), nullptr);
}

TEST(CacheTest, ReplacingAnAnswerCountsOnlyTheNewOne)
{
    const std::string body = "body";
    const auto cache = MakeMemoryCache(RoomFor(3, "k", body));
    // A body of 2S characters makes this entry cost 3S - 4, filling nearly the whole bound by
    // itself.
    cache->Store("a", Answer(std::string(RoomFor(2, "k", body), 'x')), 60s);
    const auto replacement = Answer(body);
    // After the replacement, "b" and "c" fit only if the large answer's size was taken off the
    // total rather than kept alongside the new one.
    cache->Store("a", replacement, 60s);
    cache->Store("b", Answer(body), 60s);
    cache->Store("c", Answer(body), 60s);
    EXPECT_EQ(cache->Find("a"), replacement);
    EXPECT_NE(cache->Find("b"), nullptr);
    EXPECT_NE(cache->Find("c"), nullptr);

    // The same answer stored again and again takes its room once.
    for (int round = 0; round < 10; ++round) {
        // Each store replaces "c". If every store added its size again, "a" and "b" would be
        // evicted to make room.
        cache->Store("c", Answer(body), 60s);
    }
    EXPECT_NE(cache->Find("a"), nullptr);
    EXPECT_NE(cache->Find("b"), nullptr);
}

// A body that names its key, so that an answer found under another key shows.
std::string BodyFor(const std::string &key, int padding)
{
    // Gives, for example, "key5|..." for padding 3. The key and "|" lead the body, so any found
    // body can be checked against the key it was found under.
    return key + "|" + std::string(static_cast<std::size_t>(padding), '.');
}

TEST(CacheTest, ConcurrentStoresAndFindsKeepTheBound)
{
    // Four threads of 3000 rounds share 64 keys. Every third round stores, and the others look up
    // and check that the body belongs to its key.
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    constexpr int kKeys = 64;
    const std::size_t bound = 16 * 1024;
    const auto cache = MakeMemoryCache(bound);
    const auto keyOf = [](int n) {
        return "key" + std::to_string(n % kKeys);
    };
    {
        // jthread joins in its destructor, so when this block ends all threads have finished and
        // the checks below see the final state.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    // Mixing round and thread index spreads the threads over the keys at different
                    // times, so they also collide on the same keys.
                    const int n = round * 7 + t * 13;
                    const std::string key = keyOf(n);
                    if (round % 3 == 0) {
                        // Padding from 0 to 499 varies the entry sizes, so stores under a key
                        // replace answers of a different size within the 16 KiB bound.
                        cache->Store(key, Answer(BodyFor(key, n % 500)), 60s);
                    } else if (const auto found = cache->Find(key)) {
                        EXPECT_TRUE(found->body.starts_with(BodyFor(key, 0))) << key;
                    }
                }
            });
        }
    }
    std::size_t used = 0;
    int kept = 0;
    for (int n = 0; n < kKeys; ++n) {
        if (const auto found = cache->Find(keyOf(n))) {
            EXPECT_TRUE(found->body.starts_with(BodyFor(keyOf(n), 0))) << keyOf(n);
            // Adds up the counted size of every surviving entry so the total can be held against
            // the bound.
            used += CachedAnswerBytes(keyOf(n), *found);
            ++kept;
        }
    }
    EXPECT_LE(used, bound);
    // Requires something to survive, so an always-empty cache cannot pass the bound check
    // trivially.
    EXPECT_GT(kept, 0);
}

} // namespace

} // namespace velmora
