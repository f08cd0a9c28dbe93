/*
 * Forwards relay requests to the gateway on a pool of worker threads and turns each reply into a
 * cached answer. Fetch records a callback under the request's cache key and queues one Call only
 * for a key not already in flight. Work threads pop Calls, and Forward fetches the reply, decodes
 * it through ReadAnswer and caches it unless it is an error answer. Finish then hands the result
 * to every callback gathered for that key. m_mutex guards the queue, the waiting map and the
 * stopped flag.
 */
#include "relay/GatewayForwarder.h"

#include "clients/HttpClient.h"
#include "common/AnswerCompression.h"

#include <cctype>

namespace velmora {

namespace {

// Below this an answer goes out as it is: gzip's frame would eat most of the gain.
constexpr std::size_t kCompressFrom = 1024;
// 8 MiB (8388608 bytes) is both the most the HTTP client reads and the most a gzip answer may
// inflate to.
constexpr std::size_t kMaxAnswerBytes = std::size_t{8} * 1024 * 1024;
constexpr std::string_view kErrorRoot = "error_response";

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    return text;
}

// Past a byte order mark, the XML declaration, blanks and comments, to the first element.
std::string_view FirstXmlElement(std::string_view text)
{
    while (true) {
        text = SkipBlanks(text);
        // Declarations and comments are skipped up to their first '>'; one with no '>' at all
        // gives an empty view, so the text has no element.
        if (text.starts_with("<?") || text.starts_with("<!")) {
            const std::size_t end = text.find('>');
            if (end == std::string_view::npos) {
                return {};
            }
            text.remove_prefix(end + 1);
            continue;
        }
        return text.starts_with('<') ? text.substr(1) : std::string_view{};
    }
}

std::string ContentTypeOf(bool json)
{
    return json ? "application/json;charset=utf-8" : "text/xml;charset=utf-8";
}

} // namespace

bool IsErrorAnswer(std::string_view body)
{
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (body.starts_with(kBom)) {
        body.remove_prefix(kBom.size());
    }
    body = SkipBlanks(body);
    if (body.starts_with('{')) {
        body = SkipBlanks(body.substr(1));
        // Only a first key of exactly "error_response" counts: {"error_response":{...}} is an
        // error, {"items":[]} is not.
        return body.starts_with('"') && body.substr(1).starts_with(kErrorRoot)
                && body.substr(1 + kErrorRoot.size()).starts_with('"');
    }
    const std::string_view element = FirstXmlElement(body);
    if (!element.starts_with(kErrorRoot)) {
        return false;
    }
    const std::string_view after = element.substr(kErrorRoot.size());
    // The name must end here, so <error_response>, <error_response/> and <error_response code="7">
    // match but <error_responses> does not.
    return after.empty() || after.front() == '>' || after.front() == '/'
            || std::isspace(static_cast<unsigned char>(after.front()));
}

std::shared_ptr<const CachedAnswer>
ReadAnswer(std::string received, std::string_view encoding, bool json)
{
    std::string body;
    if (encoding == "gzip") {
        auto decoded = Gunzip(received, kMaxAnswerBytes);
        if (!decoded) {
            return nullptr;
        }
        body = *std::move(decoded);
    } else if (encoding.empty() || encoding == "identity") {
        body = std::move(received);
        // A moved-from string's content is unspecified; clearing it makes the empty test below
        // reliably mean the body came uncompressed.
        received.clear();
    } else {
        return nullptr; // a coding the relay did not ask for
    }
    // Anything but XML or JSON is no answer of the gateway's: the client gets the relay's.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const std::string_view start =
            SkipBlanks(std::string_view(body).substr(body.starts_with(kBom) ? kBom.size() : 0));
    // After a byte order mark and blanks the body must open with '<' or '{'; " [1]" gives null.
    if (!start.starts_with('<') && !start.starts_with('{')) {
        return nullptr;
    }
    if (received.empty()) {
        return MakeAnswer(std::move(body), json);
    }
    // The gateway's own compression goes on to the client as it came.
    auto answer = std::make_shared<CachedAnswer>();
    answer->contentType = ContentTypeOf(json);
    answer->body = std::move(body);
    answer->gzipped = std::move(received);
    return answer;
}

std::shared_ptr<const CachedAnswer> MakeAnswer(std::string body, bool json)
{
    auto answer = std::make_shared<CachedAnswer>();
    answer->contentType = ContentTypeOf(json);
    // A 1023-byte body leaves gzipped empty; a 1024-byte one gets a fast gzip copy.
    if (body.size() >= kCompressFrom) {
        answer->gzipped = Gzip(body, GzipEffort::Fast);
    }
    answer->body = std::move(body);
    return answer;
}

GatewayForwarder::GatewayForwarder(AnswerCache &cache,
                                   RelayMetrics &metrics,
                                   ForwarderSettings settings)
    : m_cache(cache)
    , m_metrics(metrics)
    , m_settings(std::move(settings))
{
    // At least one worker starts even when threads is 0; m_threads is declared last, so every
    // member the lambda uses exists before a thread runs.
    for (unsigned i = 0; i < std::max(1U, m_settings.threads); ++i) {
        m_threads.emplace_back([this](const std::stop_token &stop) { Work(stop); });
    }
}

GatewayForwarder::~GatewayForwarder()
{
    Stop();
}

void GatewayForwarder::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set first, under the lock, so any later Fetch of a new key is refused.
        m_stopped = true;
    }
    for (auto &thread : m_threads) {
        thread.request_stop();
    }
    m_wake.notify_all();
    // Destroying each jthread joins it, so no worker touches m_queue or calls Finish after this.
    m_threads.clear();
    // Calls that no thread took: their clients get the relay's error answer.
    std::deque<Call> left;
    {
        const std::lock_guard lock(m_mutex);
        left.swap(m_queue);
    }
    for (const Call &call : left) {
        Finish(call.key, nullptr);
    }
}

bool GatewayForwarder::Fetch(const RelayRequest &request, Done done)
{
    const std::lock_guard lock(m_mutex);
    const auto waiting = m_waiting.find(request.cacheKey);
    // A key already in flight gains a callback but no Call, so it is accepted even when the queue
    // is full.
    if (waiting != m_waiting.end()) {
        waiting->second.push_back(std::move(done));
        return true;
    }
    if (m_stopped || m_queue.size() >= m_settings.maxWaiting) {
        return false;
    }
    m_waiting[request.cacheKey].push_back(std::move(done));
    m_queue.push_back(
            {request.gatewayUrl, request.cacheKey, request.method->cacheFor, request.json});
    m_wake.notify_one();
    return true;
}

void GatewayForwarder::Work(const std::stop_token &stop)
{
    HttpClient http;
    http.SetReadTimeout(m_settings.readTimeout);
    http.SetMaxBodyBytes(kMaxAnswerBytes);
    http.SetCaFile(m_settings.caFile);
    http.SetKeepGzip(true);
    http.SetStopToken(stop);
    while (true) {
        Call call;
        {
            std::unique_lock lock(m_mutex);
            // The wait returns the predicate's value, so a thread exits only when stop is
            // requested while the queue is empty; queued Calls are still taken after a stop
            // request.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Finish(call.key, Forward(http, call));
    }
}

std::shared_ptr<const CachedAnswer> GatewayForwarder::Forward(HttpClient &http, const Call &call)
{
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<const CachedAnswer> answer;
    try {
        // A separate statement makes Get run before LastContentEncoding is read; as arguments of
        // one call their order would be unspecified.
        std::string received = http.Get(call.url); // before its encoding is asked for
        answer = ReadAnswer(std::move(received), http.LastContentEncoding(), call.json);
    } catch (...) {
        // The transfer's report never holds the URL, and so neither the signature.
    }
    m_metrics.ObserveGatewayTime(std::chrono::steady_clock::now() - started);
    // Null and error answers still reach the waiters but are never stored.
    if (answer && !IsErrorAnswer(answer->body)) {
        m_cache.Store(call.key, answer, call.cacheFor);
    }
    return answer;
}

void GatewayForwarder::Finish(const std::string &key,
                              const std::shared_ptr<const CachedAnswer> &answer)
{
    std::vector<Done> waiting;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_waiting.find(key);
        if (found == m_waiting.end()) {
            return;
        }
        // Callbacks are taken out and the key erased under the lock, then run without it, so a
        // callback may Fetch again; a key already finished returns with nothing to do.
        waiting.swap(found->second);
        m_waiting.erase(found);
    }
    for (Done &done : waiting) {
        done(answer);
    }
}

} // namespace velmora
