#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace velmora {

// The rows of a client's result table that an answer filled: those before the first row whose
// `field` is empty, and at most `limit` of them. The rows past an answer's last are empty, or
// hold what an earlier answer left, which nobody reads.
template <class Table, class Row>
std::span<const Row> FilledRows(const Table &table, std::string Row::*field, std::size_t limit)
{
    const std::span<const Row> rows(table.data(), std::min(table.size(), limit));
    const auto end =
            std::ranges::find_if(rows, [field](const Row &row) { return (row.*field).empty(); });
    return rows.first(static_cast<std::size_t>(end - rows.begin()));
}

template <class Table, class Row>
std::span<const Row> FilledRows(const Table &table, std::string Row::*field)
{
    return FilledRows(table, field, table.size());
}

} // namespace velmora
