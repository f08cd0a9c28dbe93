#pragma once

#include "sandbox/QueryString.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Argument reading shared by the method answers; each raises GatewayError (40 missing, 41
// invalid) naming the parameter.

// The value, which must not be empty.
std::string RequiredValue(const QueryParams &params, const std::string &name);

// The names of the "fields" parameter, in order, empty items and repeats left out.
std::vector<std::string> RequiredFields(const QueryParams &params);

// A comma list of decimal ids; empty items left out.
std::vector<long long> IdList(const QueryParams &params, const std::string &name);

// A comma list of texts in order of first appearance, empty items and repeats left out.
std::vector<std::string> DistinctList(const std::string &text);

// Whether a field list names this field.
bool Asks(const std::vector<std::string> &fields, const std::string &name);

// Raises 41 for "fields" when the list names none of the known fields.
void RequireKnownField(const std::vector<std::string> &fields,
                       std::span<const std::string_view> known);

// Appends entries of the pool, in the pool's order and skipping those already listed, until the
// list holds `size` entries: the overflow fault answers more rows than a client's table holds.
template <class T>
void PadToOverflow(std::vector<const T *> &list, const std::vector<T> &pool, std::size_t size)
{
    for (const T &entry : pool) {
        if (list.size() >= size) {
            break;
        }
        if (std::ranges::find(list, &entry) == list.end()) {
            list.push_back(&entry);
        }
    }
}
