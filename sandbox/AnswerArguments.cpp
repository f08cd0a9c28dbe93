/*
 * Reads and checks method arguments from parsed query parameters, raising GatewayError with the
 * parameter's name when a value is missing or malformed. SplitCommas underlies every list reader:
 * IdList parses each item as a whole number, DistinctList drops repeats, and the field readers
 * build on DistinctList.
 */
#include "sandbox/AnswerArguments.h"

#include "common/DecimalText.h"
#include "sandbox/GatewayError.h"

#include <algorithm>

namespace velmora {

namespace {

std::vector<std::string> SplitCommas(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs while start <= size so that the item after the last comma is taken, with npos
    // clamped to the size. Example: "a,,b" gives "a" (0 to 1), skips the empty item at 2, then "b"
    // (3 to 4), and stops at start 5.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            parts.push_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return parts;
}

} // namespace

std::string RequiredValue(const QueryParams &params, const std::string &name)
{
    std::string value = ParamValue(params, name);
    if (value.empty()) {
        throw GatewayError(GatewayCode::kMissingArguments, name);
    }
    return value;
}

std::vector<std::string> RequiredFields(const QueryParams &params)
{
    return DistinctList(RequiredValue(params, "fields"));
}

std::vector<long long> IdList(const QueryParams &params, const std::string &name)
{
    std::vector<long long> ids;
    for (const std::string &part : SplitCommas(ParamValue(params, name))) {
        // Any item that WholeNumber rejects fails the whole list with 41; an empty value yields an
        // empty list without error.
        const auto id = WholeNumber(part);
        if (!id) {
            throw GatewayError(GatewayCode::kInvalidArguments, name);
        }
        ids.push_back(*id);
    }
    return ids;
}

std::vector<std::string> DistinctList(const std::string &text)
{
    std::vector<std::string> distinct;
    for (std::string &part : SplitCommas(text)) {
        // Linear search keeps the order of first appearance; the cost grows with the square of the
        // item count.
        if (std::ranges::find(distinct, part) == distinct.end()) {
            distinct.push_back(std::move(part));
        }
    }
    return distinct;
}

bool Asks(const std::vector<std::string> &fields, const std::string &name)
{
    return std::ranges::find(fields, name) != fields.end();
}

std::vector<std::string> RequiredKnownFields(const QueryParams &params,
                                             std::span<const std::string_view> known)
{
    std::vector<std::string> fields = RequiredFields(params);
    // Unknown names stay in the returned list; the call fails only when none of the names is
    // known.
    const bool anyKnown = std::ranges::any_of(fields, [&](const std::string &field) {
        return std::ranges::find(known, field) != known.end();
    });
    if (!anyKnown) {
        throw GatewayError(GatewayCode::kInvalidArguments, "fields");
    }
    return fields;
}

} // namespace velmora
