/*
 * Splits a raw request target's query into decoded name and value pairs, keeping each pair as it
 * was sent so the signature can be checked over it. PercentDecode turns "+" into a blank before it
 * decodes escapes, so a "+" sent as "%2B" still arrives as "+".
 */
#include "sandbox/QueryString.h"

#include "common/PercentCoding.h"

#include <algorithm>

namespace velmora {

namespace {

std::string PercentDecode(std::string_view text)
{
    std::string blanks(text);
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    return DecodePercentEscapes(blanks);
}

} // namespace

QueryParams SentPairs(std::string_view target)
{
    QueryParams params;
    // With no "?" the map comes back empty. A fragment after "#" is cut off next.
    const auto question = target.find('?');
    if (question == std::string_view::npos) {
        return params;
    }
    std::string_view query = target.substr(question + 1);
    if (const auto hash = query.find('#'); hash != std::string_view::npos) {
        query = query.substr(0, hash);
    }
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // "a=1&&b=2" yields an empty pair, which is skipped; a trailing "&" simply ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        // Splits at the first "=" only: "a=b=c" gives name "a" and value "b=c", and "flag" gives
        // an empty value.
        const auto equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value =
                equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
        params.emplace(PercentDecode(name), PercentDecode(value));
    }
    return params;
}

// A missing name and an empty value both give the empty text.
std::string ParamValue(const QueryParams &params, const std::string &name)
{
    const auto found = params.find(name);
    return found == params.end() ? std::string{} : found->second;
}

} // namespace velmora
