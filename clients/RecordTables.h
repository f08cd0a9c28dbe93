#pragma once

#include "clients/SignedRequest.h"
#include "clients/XmlDocument.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Declarative tables from which each client's defaults, parameters and parse are built.

template <class Record>
struct FieldDefault
{
    std::string Record::*field;
    std::string_view value;
};

// Gives every empty field of the table its default; fields that hold a value keep it.
template <class Record>
void FillEmpty(Record &record, std::initializer_list<FieldDefault<Record>> table)
{
    for (const auto &[field, value] : table) {
        if ((record.*field).empty()) {
            record.*field = value;
        }
    }
}

enum class Presence {
    Always,
    WhenGiven, // left out of the request while its value is empty
};

// One request parameter: the Name field holding its name, the Conditions field holding its value
// (none for the fields list and the timestamp, which the pipeline supplies), its kind.
template <class Conditions, class Name>
struct ParamRow
{
    std::string Name::*name;
    std::string Conditions::*value;
    ValueKind kind;
    Presence presence = Presence::Always;
};

template <class Conditions, class Name>
std::vector<RequestParam> CollectParams(std::initializer_list<ParamRow<Conditions, Name>> table,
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
        params.push_back({names.*row.name, std::string(value), row.kind});
    }
    return params;
}

// Joins the named fields of a record with ",", empty ones included.
template <class Record>
std::string JoinFields(const Record &record, std::initializer_list<std::string Record::*> order)
{
    std::string joined;
    bool first = true;
    for (auto field : order) {
        if (!first) {
            joined += ',';
        }
        first = false;
        joined += record.*field;
    }
    return joined;
}

// Reads each listed field of a row from the element's child named by the same field of the
// names record; a missing child reads as the empty text.
template <class Record>
void ReadFields(XmlNode element,
                const Record &names,
                Record &row,
                std::initializer_list<std::string Record::*> fields)
{
    for (auto field : fields) {
        row.*field = element.ChildByName(names.*field).Text();
    }
}
