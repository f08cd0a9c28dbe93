/*
 * Fills configuration strings from one section of a loaded XML document, following tables that map
 * element paths to target strings. LoadSection walks each group and field name by name through
 * ReadChild, which records the first missing element in the outcome. On an exception it marks the
 * outcome Malformed and keeps the path it had reached. ElementPathOf gives the element path a
 * target string is read from.
 */
#include "config/ConfigSection.h"

#include <exception>

namespace velmora {

namespace {

std::string JoinPath(std::string_view parent, std::string_view name)
{
    // An empty parent gives the name alone, so a top-level path does not start with "/".
    return parent.empty() ? std::string(name) : std::string(parent) + "/" + std::string(name);
}

} // namespace

std::string ElementPathOf(const ConfigSectionTable &table, const std::string *field)
{
    for (const ConfigGroup &group : table.groups) {
        for (const ConfigField &row : group.fields) {
            if (row.target == field) {
                return JoinPath(JoinPath(table.section, group.element), row.path);
            }
        }
    }
    // Empty when no group of the table fills this field.
    return {};
}

XmlNode ReadChild(XmlNode parent,
                  std::string_view parentPath,
                  std::string_view name,
                  ConfigOutcome &outcome)
{
    // Only the first missing element is recorded: once the status is no longer Ok, later ones
    // leave it as it is.
    if (outcome.status == ConfigStatus::Ok && !parent.FindChild(name)) {
        outcome.status = ConfigStatus::ElementMissing;
        outcome.path = JoinPath(parentPath, name);
    }
    return parent.ChildByName(name);
}

void LoadSection(XmlDocument &document,
                 std::string_view section,
                 const std::vector<ConfigGroup> &groups,
                 ConfigOutcome &outcome) noexcept
{
    // Each load starts from a cleared outcome, so what it reports belongs to this load alone.
    outcome = {};
    if (!document.IsLoaded()) {
        outcome.status = ConfigStatus::NotLoaded;
        return;
    }
    std::string path(section);
    try {
        const XmlNode sectionElement = ReadChild(document.DocumentElement(), "", section, outcome);
        for (const ConfigGroup &group : groups) {
            // An absent guarded group is skipped and does not count as missing.
            if (group.guarded && !sectionElement.FindChild(group.element)) {
                continue;
            }
            const std::string groupPath = JoinPath(section, group.element);
            XmlNode groupElement = ReadChild(sectionElement, section, group.element, outcome);
            for (const ConfigField &field : group.fields) {
                if (field.inDocument == InDocument::Optional
                    && !groupElement.FindPath(field.path)) {
                    continue;
                }
                XmlNode node = groupElement;
                path = groupPath;
                // Walks the field's path one name at a time, so that if a read throws, path names
                // the last element reached. For "buyer_credit/lever" under "TaobaoUsers/back",
                // path becomes "TaobaoUsers/back/buyer_credit" and then ".../lever".
                for (std::string_view rest = field.path; !rest.empty();) {
                    const std::size_t slash = rest.find('/');
                    const std::string_view step = rest.substr(0, slash);
                    node = ReadChild(node, path, step, outcome);
                    path = JoinPath(path, step);
                    rest = slash == std::string_view::npos ? std::string_view{}
                                                           : rest.substr(slash + 1);
                }
                *field.target = node.Text();
            }
        }
    } catch (const std::exception &error) {
        // A section load reports nothing to its caller; the clients' defaults cover what stayed
        // empty. The outcome keeps where it stopped.
        outcome.status = ConfigStatus::Malformed;
        outcome.path = path;
        outcome.detail = error.what();
    } catch (...) {
        outcome.status = ConfigStatus::Malformed;
        outcome.path = path;
    }
}

} // namespace velmora
