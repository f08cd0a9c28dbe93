#include "relay/RateLimiter.h"

#include <algorithm>

namespace velmora {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxAddresses)
    : m_perSecond(std::max(perSecond, 0.0))
    , m_burst(std::max(burst, 1.0)) // a bucket smaller than one request would refuse everyone
    , m_maxAddresses(std::max<std::size_t>(maxAddresses, 1))
{}

bool RateLimiter::Allow(std::string_view address, Clock::time_point now)
{
    if (m_perSecond == 0) {
        return true;
    }
    const std::lock_guard lock(m_mutex);
    const Buckets::iterator bucket = Remembered(address, now);
    // A caller's clock read before another's may arrive later: time never runs back for a bucket.
    bucket->tokens = TokensAt(*bucket, now);
    bucket->updated = std::max(bucket->updated, now);
    if (bucket->tokens < 1) {
        return false;
    }
    bucket->tokens -= 1;
    return true;
}

std::size_t RateLimiter::AddressCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_index.size();
}

RateLimiter::Buckets::iterator RateLimiter::Remembered(std::string_view address,
                                                       Clock::time_point now)
{
    if (const auto found = m_index.find(address); found != m_index.end()) {
        m_buckets.splice(m_buckets.begin(), m_buckets, found->second);
        return found->second;
    }
    if (m_index.size() >= m_maxAddresses) {
        MakeRoom(now);
    }
    m_buckets.push_front(Bucket{std::string(address), m_burst, now});
    m_index.emplace(m_buckets.front().address, m_buckets.begin());
    return m_buckets.begin();
}

// Forgetting a refilled bucket loses nothing: a new one starts full. When that is not enough, the
// longest unseen go too, down to a sixteenth below the bound, so that the sweep over every
// address is paid once per many new addresses rather than once per request.
void RateLimiter::MakeRoom(Clock::time_point now)
{
    for (auto bucket = m_buckets.begin(); bucket != m_buckets.end();) {
        if (TokensAt(*bucket, now) >= m_burst) {
            m_index.erase(bucket->address);
            bucket = m_buckets.erase(bucket);
        } else {
            ++bucket;
        }
    }
    const std::size_t target = m_maxAddresses - std::max<std::size_t>(m_maxAddresses / 16, 1);
    while (m_index.size() > target) {
        m_index.erase(m_buckets.back().address);
        m_buckets.pop_back();
    }
}

double RateLimiter::TokensAt(const Bucket &bucket, Clock::time_point now) const
{
    const std::chrono::duration<double> elapsed = std::max(now - bucket.updated, Clock::duration{});
    return std::min(m_burst, bucket.tokens + elapsed.count() * m_perSecond);
}

} // namespace velmora
