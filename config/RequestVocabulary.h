#pragma once

#include "clients/ServiceClient.h"
#include "config/SectionTables.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// How one request parameter travels: the marketplace's own name for it, the name it is sent
// under, the document element that gives that name and the one that gives its value (empty
// when the value does not come from the document), and the value (never the signature).
struct ParameterRoute
{
    std::string gatewayName;
    std::string sentName;
    std::string nameElement;
    std::string valueElement;
    std::string value;
    bool sent = true;                  // false: left out of this request, its value being empty
    ValueKind kind = ValueKind::Plain; // how its value is signed and written into the URL
};

// A name the client reads the answer by, and the document element that gives it.
struct AnswerName
{
    std::string name;
    std::string element;
};

// What a client's request is made of once the document's section and the built-in defaults are
// in: the words the gateway sees and the document elements they come from, for telling a
// publisher which element to change.
struct RequestVocabulary
{
    std::string section;
    std::string method;
    std::string methodElement;
    std::string gatewayUrl;
    std::string gatewayElement;
    bool gatewayFromDocument = false;       // false: the build's default gateway
    std::string checkElement;               // the answer's element that the client looks for
    std::string checkElementPath;           // the document element that names it
    std::vector<ParameterRoute> parameters; // the request's order: app_key, sign, then the rest
    std::vector<AnswerName> answerNames;    // the answer's field and element names
    // The fixed time the request sends instead of the clock's, and the element that asks for the
    // clock; both empty when it sends the clock's.
    std::string fixedTimestamp;
    std::string clockElement;
    // The element that switches the section off, when its extra group has one.
    std::string switchElement;

    // The parameter sent under this name or, failing that, the one the marketplace calls so.
    const ParameterRoute *Find(std::string_view name) const;
};

// The vocabulary of a client's request for the records as the configuration reader left them.
template <ServiceTraits Traits>
RequestVocabulary VocabularyOf(typename Traits::Conditions conditions,
                               typename Traits::Info info,
                               typename Traits::Name name,
                               typename Traits::XML xml)
{
    RequestVocabulary vocabulary;
    vocabulary.gatewayFromDocument = !name.gateway_url.empty();
    FillRecordDefaults<Traits>(conditions, info, name, xml);
    // The reader's table over these records tells, by a field's address, which element fills it.
    const ConfigSectionTable table = MakeSectionTable<Traits>(conditions, info, name, xml);
    const auto pathOf = [&table](const std::string &field) {
        return ElementPathOf(table, &field);
    };

    vocabulary.section = table.section;
    vocabulary.method = conditions.method;
    vocabulary.methodElement = pathOf(conditions.method);
    vocabulary.gatewayUrl = name.gateway_url;
    vocabulary.gatewayElement = pathOf(name.gateway_url);
    vocabulary.checkElement = Traits::CheckElement(xml);
    vocabulary.checkElementPath = pathOf(Traits::CheckElement(xml));
    vocabulary.parameters.push_back(
            {"app_key", name.app_key, pathOf(name.app_key), "api/app_key", conditions.app_key});
    vocabulary.parameters.push_back({"sign", name.sign, pathOf(name.sign), "api/app_sec", {}});
    for (const auto &row : Traits::kParams) {
        ParameterRoute route{std::string(row.defaultName),
                             name.*row.name,
                             pathOf(name.*row.name),
                             {},
                             {},
                             true,
                             row.kind};
        switch (row.kind) {
        case ValueKind::Fields:
            route.value = FieldsList<Traits>(info, xml);
            route.valueElement = vocabulary.section + "/back";
            break;
        case ValueKind::Timestamp:
            break;
        case ValueKind::Plain:
        case ValueKind::Text:
            route.value = conditions.*row.value;
            route.valueElement = pathOf(conditions.*row.value);
            break;
        }
        route.sent = row.presence == Presence::Always || !route.value.empty();
        vocabulary.parameters.push_back(std::move(route));
    }
    for (const auto &extra : Traits::kExtraFields) {
        if (extra.element == "enabled") {
            vocabulary.switchElement = vocabulary.section + "/extra/enabled";
        }
    }
    for (const ConfigGroup &group : table.groups) {
        if (group.element == "back" || group.element == "xmlname") {
            for (const ConfigField &field : group.fields) {
                vocabulary.answerNames.push_back({*field.target, pathOf(*field.target)});
            }
        }
    }
    return vocabulary;
}

} // namespace velmora
