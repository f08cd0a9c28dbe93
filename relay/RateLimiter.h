#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

// Requests per client address: a token bucket of `burst` requests refilled at `perSecond`, per
// address. It remembers at most maxAddresses addresses; to make room it forgets first those whose
// buckets have refilled, then the longest unseen. A rate of zero lets everything through.
// Thread-safe.
class RateLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perSecond, double burst, std::size_t maxAddresses = 100000);

    // Takes one request's token from the address's bucket; false when it has none left.
    bool Allow(std::string_view address, Clock::time_point now = Clock::now());

    // How many addresses it remembers now.
    std::size_t AddressCount() const;

private:
    struct Bucket
    {
        std::string address;
        double tokens;
        Clock::time_point updated;
    };

    using Buckets = std::list<Bucket>; // the most recently seen first

    Buckets::iterator Remembered(std::string_view address, Clock::time_point now);
    void MakeRoom(Clock::time_point now);
    double TokensAt(const Bucket &bucket, Clock::time_point now) const;

    const double m_perSecond;
    const double m_burst;
    const std::size_t m_maxAddresses;
    mutable std::mutex m_mutex;
    Buckets m_buckets;
    std::unordered_map<std::string_view, Buckets::iterator> m_index; // keys view the buckets'
};

} // namespace velmora
