/*
 * Counts the relay's requests, refusals and gateway answer times in atomic counters and renders
 * them as Prometheus text. Request counts live in one flat array: a row per method named at
 * construction, plus a last row for every other method, with one counter per outcome in each row.
 * Refusals are counted by label, with unknown labels in the last slot. Gateway times fall into
 * fixed histogram buckets. Counting uses relaxed increments from any thread, and Render reads the
 * counters one by one, so one rendering can mix values taken at slightly different moments.
 */
#include "relay/RelayMetrics.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace velmora {

namespace {

constexpr std::string_view kOther = "other";

// Ordered as RelayOutcome's values, because OutcomeIndex casts an outcome straight to its column
// here and in each method row.
constexpr std::array<std::string_view, RelayMetrics::kOutcomeCount> kOutcomeLabels = {
        "hit", "miss", "refused", "failed"};

// The last is where any reason not named before it is counted.
constexpr std::array<std::string_view, RelayMetrics::kRefusalReasonCount> kRefusalReasons = {
        "unknown_method",
        "missing_method",
        "unknown_parameter",
        "repeated_parameter",
        "wrong_key",
        "value_too_long",
        "out_of_range",
        "invalid_encoding",
        "too_many_parameters",
        "rate",
        "busy",
        "bad_request",
        "connections",
        kOther};

// Ascending, as lower_bound needs; the +Inf bucket follows them at index 13.
constexpr std::array<double, RelayMetrics::kGatewayBucketCount - 1> kGatewayBounds = {
        0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

std::size_t OutcomeIndex(RelayOutcome outcome)
{
    return static_cast<std::size_t>(outcome);
}

// Label values may hold anything a publisher's document names; the format escapes three
// characters.
std::string EscapedLabel(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The shortest text that reads back as the same value, as the format's clients expect.
std::string Number(double value)
{
    // With no format given, std::to_chars writes the shortest round-trip form, e.g. 0.0025 as
    // "0.0025" and 1 as "1", well within 32 characters.
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, result.ptr);
}

void AppendFamily(std::string &out,
                  std::string_view name,
                  std::string_view type,
                  std::string_view help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void AppendSample(std::string &out, std::string_view series, std::string_view value)
{
    out.append(series).append(" ").append(value).append("\n");
}

} // namespace

RelayMetrics::RelayMetrics(std::vector<std::string> methods)
{
    for (std::string &method : methods) {
        // "other" already names the methods the document does not; a document's method of that
        // name would make a second series with the same labels.
        if (method != kOther && m_methodIndex.emplace(method, m_methods.size()).second) {
            m_methods.push_back(std::move(method));
        }
    }
    // One row per kept method plus the "other" row; three methods give 4 × 4 = 16 counters,
    // value-initialised to zero by make_unique.
    m_requests = std::make_unique<Counter[]>((m_methods.size() + 1) * kOutcomeCount);
}

void RelayMetrics::CountRequest(std::string_view method, RelayOutcome outcome)
{
    // Row times width plus column: with three methods, an unlisted method counted as Refused lands
    // at 3 × 4 + 2 = 14.
    m_requests[MethodIndex(method) * kOutcomeCount + OutcomeIndex(outcome)].fetch_add(
            1, std::memory_order_relaxed);
}

void RelayMetrics::CountRefusal(std::string_view reason)
{
    // The search leaves out the last entry, so an unknown label stops at end() - 1, whose index 13
    // is "other"; "rate" is found at 9. A label not in the list, such as "gateway", is counted as
    // "other".
    const auto known = std::find(kRefusalReasons.begin(), kRefusalReasons.end() - 1, reason);
    m_refusals[static_cast<std::size_t>(known - kRefusalReasons.begin())].fetch_add(
            1, std::memory_order_relaxed);
}

void RelayMetrics::ObserveGatewayTime(std::chrono::duration<double> elapsed)
{
    // A clock that stepped back (or a NaN) counts as no time rather than poisoning the sum.
    const double seconds = elapsed.count() >= 0 ? elapsed.count() : 0.0;
    // lower_bound picks the first bound not below the time, matching the format's "le" buckets.
    // For example, 0.03 s goes to 0.05 (index 5), exactly 0.1 goes to 0.1, and anything over 10 s
    // goes to index 13, the +Inf bucket.
    const auto bound = std::lower_bound(kGatewayBounds.begin(), kGatewayBounds.end(), seconds);
    m_gatewayBuckets[static_cast<std::size_t>(bound - kGatewayBounds.begin())].fetch_add(
            1, std::memory_order_relaxed);
    m_gatewaySeconds.fetch_add(seconds, std::memory_order_relaxed);
}

std::string RelayMetrics::Render() const
{
    std::string out;
    RenderRequests(out);
    RenderCache(out);
    RenderRefusals(out);
    RenderGatewayTime(out);
    return out;
}

std::size_t RelayMetrics::MethodIndex(std::string_view method) const
{
    const auto found = m_methodIndex.find(method);
    // A method not named at construction maps to m_methods.size(), the "other" row.
    return found == m_methodIndex.end() ? m_methods.size() : found->second;
}

std::uint64_t RelayMetrics::Requests(std::size_t methodIndex, RelayOutcome outcome) const
{
    return m_requests[methodIndex * kOutcomeCount + OutcomeIndex(outcome)].load(
            std::memory_order_relaxed);
}

std::uint64_t RelayMetrics::RequestsEnding(RelayOutcome outcome) const
{
    std::uint64_t total = 0;
    // The loop runs to m_methods.size() inclusive so that the "other" row is added too.
    for (std::size_t method = 0; method <= m_methods.size(); ++method) {
        total += Requests(method, outcome);
    }
    return total;
}

void RelayMetrics::RenderRequests(std::string &out) const
{
    constexpr std::string_view name = "velmora_relay_requests_total";
    AppendFamily(out, name, "counter", "Requests to the relay, by method and how they ended.");
    for (std::size_t method = 0; method <= m_methods.size(); ++method) {
        const std::string label =
                EscapedLabel(method < m_methods.size() ? m_methods[method] : kOther);
        for (std::size_t outcome = 0; outcome < kOutcomeCount; ++outcome) {
            AppendSample(out,
                         std::string(name) + "{method=\"" + label + "\",outcome=\""
                                 + std::string(kOutcomeLabels[outcome]) + "\"}",
                         std::to_string(Requests(method, static_cast<RelayOutcome>(outcome))));
        }
    }
}

void RelayMetrics::RenderCache(std::string &out) const
{
    AppendFamily(
            out, "velmora_relay_cache_hits_total", "counter", "Requests answered from the cache.");
    AppendSample(out,
                 "velmora_relay_cache_hits_total",
                 std::to_string(RequestsEnding(RelayOutcome::Hit)));
    AppendFamily(out,
                 "velmora_relay_cache_misses_total",
                 "counter",
                 "Requests the cache could not answer, sent to the gateway.");
    // Failed requests count as misses as well, since the cache could not answer them either.
    AppendSample(out,
                 "velmora_relay_cache_misses_total",
                 std::to_string(RequestsEnding(RelayOutcome::Miss)
                                + RequestsEnding(RelayOutcome::Failed)));
}

void RelayMetrics::RenderRefusals(std::string &out) const
{
    constexpr std::string_view name = "velmora_relay_refusals_total";
    AppendFamily(out, name, "counter", "Requests the relay refused, by reason.");
    // Every reason is printed, zeros included, so the set of series is the same at each scrape.
    for (std::size_t reason = 0; reason < kRefusalReasonCount; ++reason) {
        AppendSample(out,
                     std::string(name) + "{reason=\"" + std::string(kRefusalReasons[reason])
                             + "\"}",
                     std::to_string(m_refusals[reason].load(std::memory_order_relaxed)));
    }
}

// The count is the sum of the buckets, so that it always equals the +Inf bucket even while
// requests are being observed.
void RelayMetrics::RenderGatewayTime(std::string &out) const
{
    constexpr std::string_view name = "velmora_relay_gateway_seconds";
    AppendFamily(out, name, "histogram", "Time the gateway took to answer the relay.");
    std::uint64_t cumulative = 0;
    // Stored buckets hold only their own range, while printed ones must be cumulative, so a
    // running total is printed; stored 2, 0, 5 print as 2, 2, 7.
    for (std::size_t bucket = 0; bucket < kGatewayBucketCount; ++bucket) {
        cumulative += m_gatewayBuckets[bucket].load(std::memory_order_relaxed);
        const std::string bound =
                bucket < kGatewayBounds.size() ? Number(kGatewayBounds[bucket]) : "+Inf";
        AppendSample(out,
                     std::string(name) + "_bucket{le=\"" + bound + "\"}",
                     std::to_string(cumulative));
    }
    AppendSample(out,
                 std::string(name) + "_sum",
                 Number(m_gatewaySeconds.load(std::memory_order_relaxed)));
    AppendSample(out, std::string(name) + "_count", std::to_string(cumulative));
}

} // namespace velmora
