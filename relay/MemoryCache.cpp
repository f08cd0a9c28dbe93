#include "relay/AnswerCache.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace velmora {

namespace {

// Roughly what an entry costs beyond its strings: the list and map nodes, the answer's control
// block and the string headers. Counting it keeps many tiny answers from exceeding the bound.
constexpr std::size_t kEntryOverhead = 256;

using Clock = std::chrono::steady_clock;

class MemoryCache final : public AnswerCache
{
public:
    MemoryCache(std::size_t maxBytes, std::function<Clock::time_point()> now)
        : m_maxBytes(maxBytes)
        , m_now(std::move(now))
    {}

    std::shared_ptr<const CachedAnswer> Find(std::string_view key) override
    {
        const Clock::time_point now = m_now();
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.find(key);
        if (found == m_index.end()) {
            return nullptr;
        }
        const Entries::iterator entry = found->second;
        if (entry->expires <= now) {
            Drop(entry);
            return nullptr;
        }
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return entry->answer;
    }

    void Store(std::string_view key,
               std::shared_ptr<const CachedAnswer> answer,
               std::chrono::seconds lifetime) override
    {
        const Clock::time_point now = m_now();
        const std::size_t bytes = answer ? CachedAnswerBytes(key, *answer) : 0;
        const std::lock_guard lock(m_mutex);
        // Whatever was stored under the key is superseded, even when the new answer is not kept.
        if (const auto found = m_index.find(key); found != m_index.end()) {
            Drop(found->second);
        }
        if (!answer || lifetime <= std::chrono::seconds::zero() || bytes > m_maxBytes) {
            return;
        }
        while (m_usedBytes + bytes > m_maxBytes) {
            Drop(std::prev(m_entries.end()));
        }
        m_entries.push_front(Entry{std::string(key), std::move(answer), now + lifetime, bytes});
        // The index's key views the entry's own copy, which a list node never moves.
        m_index.emplace(m_entries.front().key, m_entries.begin());
        m_usedBytes += bytes;
    }

private:
    struct Entry
    {
        std::string key;
        std::shared_ptr<const CachedAnswer> answer;
        Clock::time_point expires;
        std::size_t bytes;
    };

    using Entries = std::list<Entry>; // the most recently used first

    void Drop(Entries::iterator entry)
    {
        m_usedBytes -= entry->bytes;
        m_index.erase(entry->key);
        m_entries.erase(entry);
    }

    const std::size_t m_maxBytes;
    const std::function<Clock::time_point()> m_now;
    std::mutex m_mutex;
    Entries m_entries;
    std::unordered_map<std::string_view, Entries::iterator> m_index;
    std::size_t m_usedBytes = 0;
};

} // namespace

std::size_t CachedAnswerBytes(std::string_view key, const CachedAnswer &answer)
{
    return key.size() + answer.body.size() + answer.gzipped.size() + answer.contentType.size()
            + kEntryOverhead;
}

std::unique_ptr<AnswerCache> MakeMemoryCache(std::size_t maxBytes)
{
    return MakeMemoryCache(maxBytes, [] { return Clock::now(); });
}

std::unique_ptr<AnswerCache> MakeMemoryCache(std::size_t maxBytes,
                                             std::function<Clock::time_point()> now)
{
    return std::make_unique<MemoryCache>(maxBytes, std::move(now));
}

} // namespace velmora
