/*
 * Checks a client's query against the relay's policy and turns it into a RelayRequest, or into a
 * Refusal that names the first rule it breaks. CheckRequest splits and decodes the pairs, finds
 * the method they name, then has CheckPairs sort and vet them; the sorted pairs then yield the
 * cache key and the JSON flag. SignForGateway runs later and only on a request that CheckRequest
 * returned, because SignedUrl relies on every non-key name already being one the method sends.
 */
#include "relay/RelayRequest.h"

#include "clients/SignedRequest.h"
#include "common/PercentCoding.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>

namespace velmora {

namespace {

using Pair = QueryPair;

Refusal Refuse(RefusalReason reason, std::string detail)
{
    return Refusal{reason, std::move(detail)};
}

// The query's "name=value" pairs, decoded; a pair without "=" has an empty value.
std::vector<Pair> SplitQuery(std::string_view query)
{
    // Empty pieces, as in "a=1&&b=2", are skipped and never count toward the limit.
    std::vector<Pair> pairs;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (piece.empty()) {
            continue;
        }
        const std::size_t equals = piece.find('=');
        pairs.push_back({DecodePercentEscapes(piece.substr(0, equals)),
                         equals == std::string_view::npos
                                 ? std::string()
                                 : DecodePercentEscapes(piece.substr(equals + 1))});
        // Stops one pair past the bound, so CheckRequest still sees more than kMaxParameters and
        // refuses instead of quietly truncating the query.
        if (pairs.size() > kMaxParameters) {
            break;
        }
    }
    return pairs;
}

// Accepts only plain decimal digits from 1 to highest: "0", "+5", "5x" and "101" against a highest
// of 100 all fail, and an overflowing number fails through from_chars' error.
bool InRange(std::string_view text, long highest)
{
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && number >= 1
            && number <= highest;
}

// Names and values are quoted in refusals for the publisher's logs, cut short.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    return '"' + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

// Takes the first policy method, in policy order, whose method-name parameter carries its method.
// Named reports whether any pair used such a name at all, which tells an unknown method apart from
// a missing one.
const RelayMethod *MethodOf(const RelayPolicy &policy, const std::vector<Pair> &pairs, bool &named)
{
    named = false;
    for (const RelayMethod &method : policy.Methods()) {
        for (const Pair &pair : pairs) {
            if (pair.name == method.methodName) {
                named = true;
                if (pair.value == method.method) {
                    return &method;
                }
            }
        }
    }
    return nullptr;
}

std::optional<Refusal>
CheckPairs(const RelayPolicy &policy, const RelayMethod &method, std::vector<Pair> &pairs)
{
    // Sorting by name puts repeats next to each other for adjacent_find. It also leaves the pairs
    // in name order, so "b=2&a=1" and "a=1&b=2" produce the same cache key.
    std::ranges::stable_sort(pairs, {}, &Pair::name);
    const auto repeated = std::ranges::adjacent_find(pairs, {}, &Pair::name);
    if (repeated != pairs.end()) {
        return Refuse(RefusalReason::RepeatedParameter,
                      "the parameter " + Quoted(repeated->name) + " is given more than once");
    }
    for (const Pair &pair : pairs) {
        if (pair.value.size() > kMaxValueBytes) {
            return Refuse(RefusalReason::ValueTooLong,
                          "the value of " + Quoted(pair.name) + " is longer than "
                                  + std::to_string(kMaxValueBytes) + " bytes");
        }
        if (!simdjson::validate_utf8(pair.name.data(), pair.name.size())
            || !simdjson::validate_utf8(pair.value.data(), pair.value.size())) {
            return Refuse(RefusalReason::InvalidEncoding,
                          "the parameter " + Quoted(pair.name) + " is not UTF-8");
        }
        // The application key is checked against the policy's key rather than against the
        // parameter list, because the parameter map leaves it out.
        if (pair.name == method.appKeyName) {
            if (pair.value != policy.AppKey()) {
                return Refuse(RefusalReason::WrongKey, "the application key is not this relay's");
            }
            continue;
        }
        if (!method.parameters.contains(pair.name)) {
            return Refuse(RefusalReason::UnknownParameter,
                          method.method + " takes no parameter " + Quoted(pair.name));
        }
        // A page parameter is range-checked only after the check above has found it in the
        // method's parameters.
        const bool pageNo = !method.pageNoName.empty() && pair.name == method.pageNoName;
        const bool pageSize = !method.pageSizeName.empty() && pair.name == method.pageSizeName;
        if ((pageNo && !InRange(pair.value, kMaxPageNo))
            || (pageSize && !InRange(pair.value, kMaxPageSize))) {
            return Refuse(RefusalReason::OutOfRange,
                          Quoted(pair.name) + " must be a whole number from 1 to "
                                  + std::to_string(pageNo ? kMaxPageNo : kMaxPageSize));
        }
    }
    // The loop can only reject a wrong key, so a request with no key at all is refused here.
    const bool keyGiven = std::ranges::any_of(
            pairs, [&](const Pair &pair) { return pair.name == method.appKeyName; });
    if (!keyGiven) {
        return Refuse(RefusalReason::WrongKey, "the request carries no application key");
    }
    return std::nullopt;
}

// Length-prefixed, so that no value can run into the next name.
std::string CacheKey(const RelayMethod &method, const std::vector<Pair> &pairs)
{
    std::string key = method.method;
    for (const Pair &pair : pairs) {
        if (pair.name == method.timestampName) {
            continue;
        }
        // Each name and value is written as its length, a colon and the text. For name "a" and
        // value "b" this appends "\n1:a1:b".
        key += '\n' + std::to_string(pair.name.size()) + ':' + pair.name
                + std::to_string(pair.value.size()) + ':' + pair.value;
    }
    return key;
}

std::string
SignedUrl(const RelayPolicy &policy, const RelayMethod &method, const std::vector<Pair> &pairs)
{
    std::vector<RequestParam> params;
    params.reserve(pairs.size());
    for (const Pair &pair : pairs) {
        if (pair.name != method.appKeyName) {
            // find() cannot return end() here, because CheckPairs has already refused any non-key
            // name that is not in parameters.
            params.push_back({pair.name, pair.value, method.parameters.find(pair.name)->second});
        }
    }
    const RequestFrame frame{method.gatewayUrl,
                             method.signName,
                             method.appKeyName,
                             policy.AppKey(),
                             policy.AppSecret(),
                             Signing::Secret};
    return SignRequest(frame, params).url;
}

} // namespace

std::variant<RelayRequest, Refusal> CheckRequest(const RelayPolicy &policy, std::string_view query)
{
    if (query.size() > kMaxQueryBytes) {
        return Refuse(RefusalReason::ValueTooLong,
                      "the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes");
    }
    std::vector<Pair> pairs = SplitQuery(query);
    // SplitQuery returns at most kMaxParameters + 1 pairs, and that extra pair is what triggers
    // this refusal.
    if (pairs.size() > kMaxParameters) {
        return Refuse(RefusalReason::TooManyParameters,
                      "more than " + std::to_string(kMaxParameters) + " parameters");
    }
    bool named = false;
    const RelayMethod *method = MethodOf(policy, pairs, named);
    if (!method) {
        return named ? Refuse(RefusalReason::UnknownMethod,
                              "this relay signs no such method for its publisher")
                     : Refuse(RefusalReason::MissingMethod, "the request names no method");
    }
    if (auto refusal = CheckPairs(policy, *method, pairs)) {
        return *std::move(refusal);
    }
    RelayRequest request;
    request.method = method;
    request.cacheKey = CacheKey(*method, pairs);
    // JSON only when the method's format parameter is exactly "json". If the parameter is absent
    // or has any other value, the answer is XML.
    const auto format = std::ranges::find(pairs, method->formatName, &Pair::name);
    request.json = format != pairs.end() && format->value == "json";
    request.pairs = std::move(pairs);
    return request;
}

// Expects a request returned by CheckRequest, so that method is set and the pairs have passed
// CheckPairs.
void SignForGateway(const RelayPolicy &policy, RelayRequest &request)
{
    request.gatewayUrl = SignedUrl(policy, *request.method, request.pairs);
}

bool AsksForJson(std::string_view query)
{
    // Reads at most the first kMaxQueryBytes, so even a query refused for its length still gets
    // its refusal in the format it asked for. It matches the literal name "format" because a
    // refused query may name no known method.
    const std::vector<Pair> pairs = SplitQuery(query.substr(0, kMaxQueryBytes));
    return std::ranges::any_of(
            pairs, [](const Pair &pair) { return pair.name == "format" && pair.value == "json"; });
}

} // namespace velmora
