// The relay's per-address limit: a burst passes, tokens come back at the rate, addresses do not
// share buckets, and the set of addresses it remembers stays bounded.

#include "relay/RateLimiter.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

const Clock::time_point kStart = Clock::time_point{} + 1000h;

// How many requests in a row the address gets at `now`, up to `limit`.
int Passing(RateLimiter &limiter, std::string_view address, Clock::time_point now, int limit = 1000)
{
    int passed = 0;
    while (passed < limit && limiter.Allow(address, now)) {
        ++passed;
    }
    return passed;
}

struct BurstCase
{
    const char *name;
    double perSecond;
    double burst;
    int passing;
};

class RateLimiterBurstTest : public testing::TestWithParam<BurstCase>
{};

TEST_P(RateLimiterBurstTest, BurstPassesThenTheNextIsRefused)
{
    RateLimiter limiter(GetParam().perSecond, GetParam().burst);
    EXPECT_EQ(Passing(limiter, "192.0.2.1", kStart), GetParam().passing);
    EXPECT_FALSE(limiter.Allow("192.0.2.1", kStart));
}

using CaseNames::PrintTo;

INSTANTIATE_TEST_SUITE_P(Buckets,
                         RateLimiterBurstTest,
                         testing::Values(BurstCase{"One", 1, 1, 1},
                                         BurstCase{"Three", 1, 3, 3},
                                         BurstCase{"TenAtAFastRate", 1000, 10, 10},
                                         BurstCase{"FractionalBurstRoundsDown", 1, 2.5, 2},
                                         BurstCase{"BurstBelowOneStillLetsOneThrough", 1, 0, 1}),
                         CaseNames::ByName{});

TEST(RateLimiterTest, TokensComeBackAtTheRateUpToTheBurst)
{
    RateLimiter limiter(2, 3); // a token every half second
    ASSERT_EQ(Passing(limiter, "a", kStart), 3);
    EXPECT_FALSE(limiter.Allow("a", kStart + 400ms));
    EXPECT_TRUE(limiter.Allow("a", kStart + 500ms));
    EXPECT_FALSE(limiter.Allow("a", kStart + 500ms));
    EXPECT_EQ(Passing(limiter, "a", kStart + 1500ms), 2);
    // A long pause refills the bucket, never beyond the burst.
    EXPECT_EQ(Passing(limiter, "a", kStart + 1h), 3);
}

TEST(RateLimiterTest, RefusedRequestsTakeNoToken)
{
    RateLimiter limiter(1, 1);
    ASSERT_TRUE(limiter.Allow("a", kStart));
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(limiter.Allow("a", kStart + 900ms));
    }
    EXPECT_TRUE(limiter.Allow("a", kStart + 1s));
}

TEST(RateLimiterTest, EarlierTimeFromAnotherCallerGivesNoTokens)
{
    RateLimiter limiter(1, 1);
    ASSERT_TRUE(limiter.Allow("a", kStart + 10s));
    EXPECT_FALSE(limiter.Allow("a", kStart));
    EXPECT_FALSE(limiter.Allow("a", kStart + 10s));
    EXPECT_TRUE(limiter.Allow("a", kStart + 11s));
}

TEST(RateLimiterTest, AddressesHaveBucketsOfTheirOwn)
{
    RateLimiter limiter(1, 2);
    ASSERT_EQ(Passing(limiter, "192.0.2.1", kStart), 2);
    EXPECT_EQ(Passing(limiter, "192.0.2.2", kStart), 2);
    EXPECT_EQ(Passing(limiter, "2001:db8::1", kStart), 2);
    EXPECT_EQ(Passing(limiter, "192.0.2.1", kStart), 0);
}

TEST(RateLimiterTest, ZeroRateNeverRefusesNorRemembers)
{
    RateLimiter limiter(0, 1, 4);
    EXPECT_EQ(Passing(limiter, "a", kStart), 1000);
    for (int n = 0; n < 100; ++n) {
        EXPECT_TRUE(limiter.Allow("address" + std::to_string(n), kStart));
    }
    EXPECT_EQ(limiter.AddressCount(), 0u);
}

TEST(RateLimiterTest, RemembersNoMoreThanItsBound)
{
    constexpr std::size_t kBound = 8;
    RateLimiter limiter(1, 1, kBound);
    for (int n = 0; n < 500; ++n) {
        // Every bucket is still empty when the next address comes, so none has refilled.
        EXPECT_TRUE(limiter.Allow("address" + std::to_string(n), kStart + n * 1ms));
        ASSERT_LE(limiter.AddressCount(), kBound);
    }
    EXPECT_GE(limiter.AddressCount(), kBound / 2);
    // The latest address is still remembered, its bucket empty.
    EXPECT_FALSE(limiter.Allow("address499", kStart + 499ms));
}

TEST(RateLimiterTest, RefilledBucketsAreForgottenBeforeTheLongestUnseen)
{
    RateLimiter limiter(1, 2, 2);
    ASSERT_EQ(Passing(limiter, "empty", kStart), 2);         // full again at 2 s
    ASSERT_TRUE(limiter.Allow("refilled", kStart + 500ms));  // full again at 1.5 s
    ASSERT_TRUE(limiter.Allow("newcomer", kStart + 1600ms)); // one must go
    // "empty" is remembered with the 1.6 tokens it has earned since, not a full bucket.
    EXPECT_EQ(Passing(limiter, "empty", kStart + 1600ms), 1);
}

TEST(RateLimiterTest, LongestUnseenIsForgottenWhenNoneHasRefilled)
{
    RateLimiter limiter(1, 2, 2);
    ASSERT_EQ(Passing(limiter, "first", kStart), 2);
    ASSERT_EQ(Passing(limiter, "second", kStart + 100ms), 2);
    ASSERT_TRUE(limiter.Allow("third", kStart + 200ms));
    EXPECT_FALSE(limiter.Allow("second", kStart + 200ms)); // remembered: still empty
    EXPECT_EQ(limiter.AddressCount(), 2u);
}

TEST(RateLimiterTest, ConcurrentCallersShareOneBucketFairly)
{
    constexpr int kThreads = 4;
    constexpr int kTries = 500;
    RateLimiter limiter(1, 100, 16);
    std::atomic<int> passed = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int n = 0; n < kTries; ++n) {
                    passed += limiter.Allow("shared", kStart) ? 1 : 0;
                    limiter.Allow("own" + std::to_string(t * kTries + n), kStart);
                }
            });
        }
    }
    EXPECT_EQ(passed, 100);
    EXPECT_LE(limiter.AddressCount(), 16u);
}

} // namespace

} // namespace velmora
