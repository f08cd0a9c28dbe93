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

// Declarative tables from which each client's defaults, request, parse and configuration section
// are built: one row per parameter, answer field or answer element, from the configuration
// document's element to the name on the wire and the record field.

// A name field of a record (an answer field, an answer element): the element of the
// configuration document's section that gives the name (below its group), its built-in spelling
// and the field. An empty spelling means no default: such a field is asked for and read only
// while the document names it.
template <class Record>
struct NamedField
{
    std::string_view element;
    std::string_view defaultName;
    std::string Record::*field;
};

// Whether a configuration document must hold a row's element. The rows added since the first
// documents are optional: a document without them reads as it always did, and nothing reports
// them missing.
enum class InDocument {
    Required,
    Optional,
};

// An answer field of a client's rows: like a NamedField, and read from a child element of the
// row (named by the XML record) instead of the row itself when `within` is given. An optional
// field has no default: it is asked for and read only while the document names it.
template <class Info, class XML>
struct AnswerField
{
    std::string_view element;
    std::string_view defaultName;
    std::string Info::*field;
    std::string XML::*within = nullptr;
    InDocument inDocument = InDocument::Required;
};

// What a section's extra group gives beyond the four records: the element and the field it fills,
// every one optional. A client whose section has no extra group has no such fields.
template <class Extra>
struct ExtraField
{
    std::string_view element;
    std::string Extra::*field;
};

struct NoExtra
{};

// Answer fields read from a record inside each row (a member's credit): the element of the
// section's back group holding their elements, the row's member and the fields' table.
template <class Info, class Nested, std::size_t Count>
struct NestedAnswerFields
{
    std::string_view element;
    Nested Info::*member;
    std::array<NamedField<Nested>, Count> fields;
};

// Gives every empty field of the table its default; fields that hold a value keep it.
template <class Record, class Row>
void FillNames(Record &record, std::span<const Row> table)
{
    for (const auto &row : table) {
        if ((record.*row.field).empty()) {
            record.*row.field = row.defaultName;
        }
    }
}

// Whether an answer name is a path of element names separated by "/" ("item_basic_info/title").
inline bool IsAnswerPath(std::string_view name)
{
    return name.find('/') != std::string_view::npos;
}

// What the fields list asks for to get an answer name: the name, or a path's first element,
// which comes with everything inside it.
inline std::string_view FieldOfName(std::string_view name)
{
    return name.substr(0, name.find('/'));
}

// Whether the fields list (items joined with ",") holds the item.
inline bool ListsField(std::string_view joined, std::string_view item)
{
    for (std::size_t begin = 0; begin <= joined.size();) {
        const std::size_t comma = std::min(joined.find(',', begin), joined.size());
        if (joined.substr(begin, comma - begin) == item) {
            return true;
        }
        begin = comma + 1;
    }
    return false;
}

// The named fields of a record joined with ",", in table order, empty ones included but for the
// optional ones, which are asked for only while named; a field read from a child element of the
// row is asked for as "element.name". A path asks for its first element, and only once: not
// where another path or a plain name already asks for it.
template <class Info, class XML>
std::string
JoinNames(const Info &info, const XML &xml, std::span<const AnswerField<Info, XML>> table)
{
    using Row = AnswerField<Info, XML>;
    const auto asked = [&info](const Row &row) {
        return row.inDocument != InDocument::Optional || !(info.*row.field).empty();
    };
    const auto itemOf = [&](const Row &row) {
        std::string item = row.within ? xml.*row.within + "." : std::string();
        return item.append(FieldOfName(info.*row.field));
    };
    const auto askedPlain = [&](std::string_view item) {
        return std::ranges::any_of(table, [&](const Row &row) {
            return asked(row) && !IsAnswerPath(info.*row.field) && itemOf(row) == item;
        });
    };
    std::string joined;
    bool first = true;
    for (const auto &row : table) {
        if (!asked(row)) {
            continue;
        }
        // Every request joins the list anew: a plain name goes in without a copy of its own.
        if (IsAnswerPath(info.*row.field)) {
            const std::string item = itemOf(row);
            if ((!first && ListsField(joined, item)) || askedPlain(item)) {
                continue;
            }
        }
        if (!first) {
            joined += ',';
        }
        first = false;
        if (row.within) {
            joined.append(xml.*row.within).append(".");
        }
        joined.append(FieldOfName(info.*row.field));
    }
    return joined;
}

// The most fields one element's read takes; a table has fewer.
inline constexpr std::size_t kMaxReadFields = 32;

// Reads each field of the table that has a name (and that `take` accepts) into the row, from the
// element's first child of that name; a missing child reads as the empty text. A field without a
// name keeps its value.
template <class Record, class Row, class Take>
void ReadFieldsWhere(
        XmlNode element, const Record &names, Record &row, std::span<const Row> table, Take take)
{
    std::array<XmlNode::WantedText, kMaxReadFields> wanted;
    std::size_t count = 0;
    for (const auto &entry : table) {
        const std::string &name = names.*entry.field;
        if (!name.empty() && take(entry) && count < wanted.size()) {
            wanted[count++] = {name, &(row.*entry.field)};
        }
    }
    element.ReadChildTexts(std::span(wanted.data(), count));
}

template <class Record, class Row>
void ReadFields(XmlNode element, const Record &names, Record &row, std::span<const Row> table)
{
    ReadFieldsWhere(element, names, row, table, [](const Row &) { return true; });
}

// Reads an answer row: the fields of the row itself, then those of each child element that holds
// some, in one pass over each element's children.
template <class Info, class XML>
void ReadAnswerFields(XmlNode element,
                      const Info &names,
                      const XML &xml,
                      Info &row,
                      std::span<const AnswerField<Info, XML>> table)
{
    using Row = AnswerField<Info, XML>;
    ReadFieldsWhere(element, names, row, table, [](const Row &entry) { return !entry.within; });
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto within = table[i].within;
        if (!within) {
            continue;
        }
        const bool first = std::ranges::find(table.first(i), within, &Row::within)
                == table.begin() + static_cast<std::ptrdiff_t>(i);
        if (first) {
            ReadFieldsWhere(
                    element.ChildByPath(xml.*within), names, row, table, [&](const Row &entry) {
                        return entry.within == within;
                    });
        }
    }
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

// Where a parameter's value comes from besides the caller.
enum class ValueSource {
    Caller,   // the caller sets it (or the pipeline: the fields list and the timestamp)
    Document, // the section's cond group gives it, under the parameter's element
};

// One request parameter: the element of the section's name group that renames it, its built-in
// spelling, the Name field holding its name, the Conditions field holding its value (none for the
// fields list and the timestamp, which the pipeline supplies), its kind, whether it is always
// sent and whether the document gives its value.
template <class Conditions, class Name>
struct ParamRow
{
    std::string_view element;
    std::string_view defaultName;
    std::string Name::*name = nullptr;
    std::string Conditions::*value = nullptr;
    ValueKind kind = ValueKind::Plain;
    Presence presence = Presence::Always;
    ValueSource source = ValueSource::Caller;
};

// The protocol's parameters, shared by every client: the constants v, method, format and
// sign_method (their values from the section's cond group, read in this order before the client's
// own), the timestamp and, where the client asks for answer fields, the fields list.
template <class Conditions, class Name>
constexpr auto ProtocolParams()
{
    using C = Conditions;
    using N = Name;
    using Row = ParamRow<C, N>;
    constexpr ValueKind kPlain = ValueKind::Plain;
    constexpr Presence kAlways = Presence::Always;
    constexpr ValueSource kDocument = ValueSource::Document;
    const std::array<Row, 5> constants{{
            {"v", "v", &N::v, &C::v, kPlain, kAlways, kDocument},
            {"method", "method", &N::method, &C::method, kPlain, kAlways, kDocument},
            {"format", "format", &N::format, &C::format, kPlain, kAlways, kDocument},
            {"sign_method",
             "sign_method",
             &N::sign_method,
             &C::sign_method,
             kPlain,
             kAlways,
             kDocument},
            {"time", "timestamp", &N::timestamp, nullptr, ValueKind::Timestamp},
    }};
    if constexpr (requires { &N::fields; }) {
        std::array<Row, 6> all{};
        std::ranges::copy(constants, all.begin());
        all.back() = Row{"fields", "fields", &N::fields, nullptr, ValueKind::Fields};
        return all;
    } else {
        return constants;
    }
}

// The names every request's frame uses, shared by every client: the gateway URL (whose default is
// the deployment's, filled in by the pipeline), the signature's name and the key's name.
template <class Name>
constexpr std::array<NamedField<Name>, 3> kFrameNames{{
        {"http", "", &Name::gateway_url},
        {"sign", "sign", &Name::sign},
        {"app_key", "app_key", &Name::app_key},
}};

// A client's parameter table in the order of the request, which is the ascending byte order of
// the default names: its own parameters and the protocol's.
template <class Conditions, class Name, std::size_t Own>
constexpr auto RequestTable(const ParamRow<Conditions, Name> (&own)[Own])
{
    constexpr auto protocol = ProtocolParams<Conditions, Name>();
    std::array<ParamRow<Conditions, Name>, Own + protocol.size()> table{};
    std::ranges::copy(protocol, std::ranges::copy(own, table.begin()).out);
    std::ranges::sort(table, {}, &ParamRow<Conditions, Name>::defaultName);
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
