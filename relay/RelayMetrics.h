#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// How a request to the relay ended, as counted and logged.
enum class RelayOutcome {
    Hit,     // answered from the cache
    Miss,    // answered by the gateway (its answer may be an error answer of the gateway's)
    Refused, // refused by the relay's checks or limits: see the reason
    Failed,  // the gateway could not be reached or answered garbage: the relay answered an error
};

// The relay's counters, rendered in the Prometheus text format (version 0.0.4). Labels come from
// fixed sets only: the methods named by the private document (any other method is counted as
// "other") and the refusal reasons, so that no client can grow the set of series. Thread-safe.
class RelayMetrics
{
public:
    explicit RelayMetrics(std::vector<std::string> methods); // the document's methods
    void CountRequest(std::string_view method, RelayOutcome outcome);
    void CountRefusal(std::string_view reason); // a refusal reason's label, e.g. "rate"
    void ObserveGatewayTime(std::chrono::duration<double> elapsed);
    std::string Render() const;

    static constexpr std::size_t kOutcomeCount = 4;
    static constexpr std::size_t kRefusalReasonCount = 14; // the fixed reasons and "other"
    static constexpr std::size_t kGatewayBucketCount = 14; // the finite bounds and +Inf

private:
    struct NameHash
    {
        using is_transparent = void;

        std::size_t operator()(std::string_view name) const noexcept
        {
            return std::hash<std::string_view>{}(name);
        }
    };

    using Counter = std::atomic<std::uint64_t>;

    std::size_t MethodIndex(std::string_view method) const;
    std::uint64_t Requests(std::size_t methodIndex, RelayOutcome outcome) const;
    std::uint64_t RequestsEnding(RelayOutcome outcome) const;
    void RenderRequests(std::string &out) const;
    void RenderCache(std::string &out) const;
    void RenderRefusals(std::string &out) const;
    void RenderGatewayTime(std::string &out) const;

    std::vector<std::string> m_methods; // "other" comes after them, at m_methods.size()
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_methodIndex;
    std::unique_ptr<Counter[]> m_requests; // indexed by method index × outcome
    std::array<Counter, kRefusalReasonCount> m_refusals{};
    std::array<Counter, kGatewayBucketCount> m_gatewayBuckets{}; // each bucket on its own
    std::atomic<double> m_gatewaySeconds{0};
};

} // namespace velmora
