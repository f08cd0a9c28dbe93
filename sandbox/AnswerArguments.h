#pragma once

#include "sandbox/QueryString.h"
#include "sandbox/XmlAnswer.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Argument reading and row lists shared by the method answers; the readers raise GatewayError
// (40 missing, 41 invalid) naming the parameter.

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

// RequiredFields, raising 41 for "fields" when the list names none of the known fields.
std::vector<std::string> RequiredKnownFields(const QueryParams &params,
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

// An answer holding one element per row, made by makeRow, in a list element of this name: padded
// from the pool to overflowSize rows when the overflow fault is on, and like the marketplace's,
// without any list element when there are no rows.
template <class T, class MakeRow>
XmlElement RowsAnswer(std::string listName,
                      std::vector<const T *> rows,
                      bool overflow,
                      const std::vector<T> &pool,
                      std::size_t overflowSize,
                      MakeRow makeRow)
{
    if (overflow) {
        PadToOverflow(rows, pool, overflowSize);
    }
    XmlElement answer;
    if (!rows.empty()) {
        XmlElement &list = answer.Add(XmlElement::List(std::move(listName)));
        for (const T *row : rows) {
            list.Add(makeRow(*row));
        }
    }
    return answer;
}

} // namespace velmora
