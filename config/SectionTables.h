#pragma once

#include "clients/Records.h"
#include "clients/ServiceClient.h"
#include "config/ConfigSection.h"

#include <algorithm>
#include <functional>
#include <string>

namespace velmora {

// A client's section of the configuration document, bound to its four records: which element
// fills which field, made from the client's tables. The configuration reader loads the section by
// it; a table made over scratch records tells which element renames a parameter or an answer name.
//
// The cond group holds the protocol's constants, then the client's own document-given values; the
// other groups read their elements in the order their record declares the fields they fill, as
// documents have always been read (the first missing element is the one reported).
// The section's table over the four records and, when given, the extra group's record.
template <ServiceTraits Traits>
ConfigSectionTable MakeSectionTable(typename Traits::Conditions &conditions,
                                    typename Traits::Info &info,
                                    typename Traits::Name &names,
                                    typename Traits::XML &xml,
                                    typename Traits::Extra *extra = nullptr)
{
    using Conditions = typename Traits::Conditions;
    using Name = typename Traits::Name;

    ConfigGroup cond{"cond", true, {}};
    const auto addCond = [&](const ParamRow<Conditions, Name> &row) {
        if (row.source == ValueSource::Document) {
            cond.fields.push_back({std::string(row.element), &(conditions.*row.value)});
        }
    };
    std::ranges::for_each(ProtocolParams<Conditions, Name>(), addCond);
    std::ranges::for_each(Traits::kOwnParams, addCond);

    ConfigGroup back{"back", Traits::kAnswerFieldsGuarded, {}};
    for (const auto &row : Traits::kAnswerFields) {
        back.fields.push_back({std::string(row.element), &(info.*row.field), row.inDocument});
    }
    if constexpr (requires { Traits::kNestedAnswerFields; }) {
        const auto &nested = Traits::kNestedAnswerFields;
        for (const auto &row : nested.fields) {
            back.fields.push_back({std::string(nested.element) + "/" + std::string(row.element),
                                   &(info.*nested.member.*row.field)});
        }
    }

    ConfigGroup name{"name", true, {}};
    for (const auto &row : Traits::kParams) {
        name.fields.push_back({std::string(row.element), &(names.*row.name)});
    }
    for (const auto &row : kFrameNames<Name>) {
        name.fields.push_back({std::string(row.element), &(names.*row.field)});
    }

    ConfigGroup xmlname{"xmlname", Traits::kAnswerElementsGuarded, {}};
    for (const auto &row : Traits::kElements) {
        xmlname.fields.push_back({std::string(row.element), &(xml.*row.field)});
    }

    for (ConfigGroup *group : {&back, &name, &xmlname}) {
        std::ranges::sort(group->fields, std::less{}, &ConfigField::target);
    }
    ConfigSectionTable table{
            Traits::kSection,
            {std::move(cond), std::move(back), std::move(name), std::move(xmlname)}};

    // What a document of today's gateway adds, in a group that older documents do not have.
    if (extra && !Traits::kExtraFields.empty()) {
        ConfigGroup extraGroup{"extra", true, {}};
        for (const auto &row : Traits::kExtraFields) {
            extraGroup.fields.push_back(
                    {std::string(row.element), &(extra->*row.field), InDocument::Optional});
        }
        table.groups.push_back(std::move(extraGroup));
    }
    return table;
}

template <ServiceTraits Traits>
ConfigSectionTable MakeSectionTable(Records<Traits> &records)
{
    return MakeSectionTable<Traits>(
            records.conditions, records.info, records.name, records.xml, &records.extra);
}

} // namespace velmora
