#pragma once

#include "clients/RecordTables.h"
#include "clients/XmlDocument.h"
#include "config/ConfigOutcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One row of a section table: an element path below a group element ("v", "buyer_credit/lever")
// and the record field that receives its text.
struct ConfigField
{
    std::string path;
    std::string *target;
    // An optional element (one added since the first documents) that is absent leaves its field
    // as it is, and is not reported missing.
    InDocument inDocument = InDocument::Required;
};

// A group element of a section ("cond", "back", "name", "xmlname") with its rows. A guarded group
// is read only when the section holds it; an unguarded one is read in any case.
struct ConfigGroup
{
    std::string_view element;
    bool guarded;
    std::vector<ConfigField> fields;
};

// A section of the document with its groups, bound to one client's four records: the table the
// configuration reader loads that client's records by, and by which a field of those records
// is traced back to the element that fills it.
struct ConfigSectionTable
{
    std::string_view section;
    std::vector<ConfigGroup> groups;
};

// The path of the element that fills the field, from below the document element
// ("TaobaokeItem/name/s_price"), or empty when no row of the table fills that field.
std::string ElementPathOf(const ConfigSectionTable &table, const std::string *field);

// Fills the fields of every group from the section element of that name below the document
// element, in table order. Reading leaves the document as it is: a missing child reads as the
// empty text, which overwrites its field. The first error ends the load quietly:
// fields written before it keep their new values, the others keep theirs. The outcome says which
// element was missing first (an absent guarded group is not missing) or where the load stopped.
void LoadSection(XmlDocument &document,
                 std::string_view section,
                 const std::vector<ConfigGroup> &groups,
                 ConfigOutcome &outcome) noexcept;

// The child of that name, or the absent element (which reads as empty) when there is none; notes
// the first absent one in the outcome, by its path below the document element.
XmlNode ReadChild(XmlNode parent,
                  std::string_view parentPath,
                  std::string_view name,
                  ConfigOutcome &outcome);

} // namespace velmora
