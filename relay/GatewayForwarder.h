#pragma once

#include "relay/AnswerCache.h"
#include "relay/RelayMetrics.h"
#include "relay/RelayRequest.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

struct ForwarderSettings
{
    unsigned threads = 8;         // gateway calls at once, each over a kept connection
    std::size_t maxWaiting = 256; // distinct calls queued for a thread before the next is refused
    std::chrono::milliseconds readTimeout{3000}; // the whole answer: four of these at most
    std::string caFile; // extra authorities for the gateway's https (tests, demo)
};

// Sends checked and signed requests to the gateway on a pool of threads and keeps the good
// answers in the cache. Identical requests that miss the cache while one is on its way wait for
// that one call. Answers are handed to the callback on a pool thread: null when the gateway could
// not be reached in time or answered with an HTTP error.
class GatewayForwarder
{
public:
    using Done = std::function<void(std::shared_ptr<const CachedAnswer>)>;

    GatewayForwarder(AnswerCache &cache, RelayMetrics &metrics, ForwarderSettings settings);
    ~GatewayForwarder(); // Stop()s
    GatewayForwarder(const GatewayForwarder &) = delete;
    GatewayForwarder &operator=(const GatewayForwarder &) = delete;

    // Queues the call, or joins the one for the same request on its way; false (and no callback)
    // when maxWaiting calls are queued already.
    bool Fetch(const RelayRequest &request, Done done);

    // Ends the calls under way, answers every waiting request with null and refuses every later
    // Fetch; joins the threads.
    void Stop();

private:
    struct Call
    {
        std::string url;
        std::string key;
        std::chrono::seconds cacheFor;
        bool json;
    };

    void Work(const std::stop_token &stop);
    std::shared_ptr<const CachedAnswer> Forward(class HttpClient &http, const Call &call);
    void Finish(const std::string &key, const std::shared_ptr<const CachedAnswer> &answer);

    AnswerCache &m_cache;
    RelayMetrics &m_metrics;
    ForwarderSettings m_settings;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Call> m_queue;
    std::map<std::string, std::vector<Done>, std::less<>> m_waiting; // by cache key
    bool m_stopped = false;
    std::vector<std::jthread> m_threads;
};

// Whether a gateway answer is its error answer (error_response at the top, in XML or JSON),
// which is never kept.
bool IsErrorAnswer(std::string_view body);

// The answer as the relay hands it out, compressed besides when worth it.
std::shared_ptr<const CachedAnswer> MakeAnswer(std::string body, bool json);

// The gateway's answer as received in the given Content-Encoding: a gzip one is kept for clients
// that take it and decoded for the rest. None when it cannot be decoded (or decodes to more than
// the relay takes) or is neither XML nor JSON.
std::shared_ptr<const CachedAnswer>
ReadAnswer(std::string received, std::string_view encoding, bool json);

} // namespace velmora
