#pragma once

#include "relay/Refusal.h"
#include "relay/RelayPolicy.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

// The bounds of what the relay reads from a client's request.
inline constexpr std::size_t kMaxQueryBytes = 8192;
inline constexpr std::size_t kMaxParameters = 64;
inline constexpr std::size_t kMaxValueBytes = 1024;
inline constexpr long kMaxPageNo = 100;
inline constexpr long kMaxPageSize = 100;

// One parameter of a client's query, decoded.
struct QueryPair
{
    std::string name;
    std::string value;
};

// A request that passed the checks: what to forward and how to find its answer again.
struct RelayRequest
{
    const RelayMethod *method = nullptr;
    std::vector<QueryPair> pairs; // by name
    std::string cacheKey;         // the method and the parameters, the timestamp aside
    bool json = false;            // the answer format asked for
    std::string gatewayUrl;       // the gateway's address with the signed query, once signed
};

// Checks a client's query (the text after "?") against the private document's rules. The method
// must be one that a section that is on names, every name one that section sends, once, the key
// the document's, and every value valid UTF-8 within the bounds above (page number and size in
// their ranges).
std::variant<RelayRequest, Refusal> CheckRequest(const RelayPolicy &policy, std::string_view query);

// Signs a checked request as a program holding the secret would, into its gatewayUrl: done only
// for a request the cache cannot answer.
void SignForGateway(const RelayPolicy &policy, RelayRequest &request);

// Whether a refused query asked for JSON, so that the refusal comes in the format the client
// reads: its format parameter under the usual name says json.
bool AsksForJson(std::string_view query);

} // namespace velmora
