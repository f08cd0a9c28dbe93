#pragma once

#include "clients/SignedRequest.h"
#include "clients/XmlDocument.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Declarative tables from which each client's defaults, request and parse are built.

// A name field of a record (an answer field, an answer element) and its built-in spelling. An
// empty spelling means no default: such a field is asked for and read only while it is named.
template <class Record>
struct NamedField
{
    std::string_view defaultName;
    std::string Record::*field;
};

// Gives every empty field of the table its default; fields that hold a value keep it.
template <class Record>
void FillNames(Record &record, std::span<const NamedField<Record>> table)
{
    for (const auto &[defaultName, field] : table) {
        if ((record.*field).empty()) {
            record.*field = defaultName;
        }
    }
}

// The named fields of a record joined with ",", in table order, empty ones included.
template <class Record>
std::string JoinNames(const Record &record, std::span<const NamedField<Record>> table)
{
    std::string joined;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += record.*table[i].field;
    }
    return joined;
}

// Reads each field of the table that has a name into the row, from the element's first child of
// that name (a missing child reads as the empty text). A field without a name keeps its value.
template <class Record>
void ReadFields(XmlNode element,
                const Record &names,
                Record &row,
                std::span<const NamedField<Record>> table)
{
    constexpr std::size_t kMaxFields = 16;
    std::array<XmlNode::WantedText, kMaxFields> wanted;
    std::size_t count = 0;
    for (const auto &entry : table.first(std::min(table.size(), kMaxFields))) {
        const std::string &name = names.*entry.field;
        if (!name.empty()) {
            wanted[count++] = {name, &(row.*entry.field)};
        }
    }
    element.ReadChildTexts(std::span(wanted.data(), count));
}

// Reads the list's children in order into the table's rows, from the first row on. Children past
// the table's end are dropped: the service decides how many an answer holds.
template <class Table, class ReadRow>
void ReadList(XmlNode list, Table &table, ReadRow readRow)
{
    std::size_t row = 0;
    for (auto child = list.FirstChild(); child && row < table.size();
         child = child->NextSibling()) {
        readRow(*child, table[row++]);
    }
}

enum class Presence {
    Always,
    WhenGiven, // left out of the request while its value is empty
};

// One request parameter, in the order of the request: the built-in spelling of its name, the Name
// field holding its name, the Conditions field holding its value (none for the fields list and
// the timestamp, which the pipeline supplies), its kind and whether it is always sent.
template <class Conditions, class Name>
struct ParamRow
{
    std::string_view defaultName;
    std::string Name::*name = nullptr;
    std::string Conditions::*value = nullptr;
    ValueKind kind = ValueKind::Plain;
    Presence presence = Presence::Always;
};

// A client's parameter table: its own parameters and the protocol's (format, method,
// sign_method, timestamp, v), in the order of the request, which is the ascending byte order of
// the default names.
template <class Conditions, class Name, std::size_t Own>
constexpr auto RequestTable(const ParamRow<Conditions, Name> (&own)[Own])
{
    using C = Conditions;
    using N = Name;
    const ParamRow<C, N> protocol[] = {
            {"format", &N::format, &C::format, ValueKind::Plain},
            {"method", &N::method, &C::method, ValueKind::Plain},
            {"sign_method", &N::sign_method, &C::sign_method, ValueKind::Plain},
            {"timestamp", &N::timestamp, nullptr, ValueKind::Timestamp},
            {"v", &N::v, &C::v, ValueKind::Plain},
    };
    std::array<ParamRow<C, N>, Own + std::size(protocol)> table{};
    std::ranges::copy(protocol, std::ranges::copy(own, table.begin()).out);
    std::ranges::sort(table, {}, &ParamRow<C, N>::defaultName);
    return table;
}

template <class Conditions, class Name>
void FillParamNames(Name &names, std::span<const ParamRow<Conditions, Name>> table)
{
    for (const auto &row : table) {
        if ((names.*row.name).empty()) {
            names.*row.name = row.defaultName;
        }
    }
}

// The parameters to sign and send, in table order; the values point into the records and into
// `fields` and `timestamp`, which must outlive them.
template <class Conditions, class Name>
std::vector<RequestParam> CollectParams(std::span<const ParamRow<Conditions, Name>> table,
                                        const Conditions &conditions,
                                        const Name &names,
                                        std::string_view fields,
                                        std::string_view timestamp)
{
    std::vector<RequestParam> params;
    params.reserve(table.size());
    for (const auto &row : table) {
        std::string_view value;
        switch (row.kind) {
        case ValueKind::Fields:
            value = fields;
            break;
        case ValueKind::Timestamp:
            value = timestamp;
            break;
        case ValueKind::Plain:
        case ValueKind::Text:
            value = conditions.*row.value;
            break;
        }
        if (row.presence == Presence::WhenGiven && value.empty()) {
            continue;
        }
        params.push_back({names.*row.name, value, row.kind});
    }
    return params;
}

} // namespace velmora
