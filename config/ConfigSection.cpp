#include "config/ConfigSection.h"

namespace {

XmlNode ChildByPath(XmlNode node, std::string_view path)
{
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        node = node.ChildByName(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node;
}

} // namespace

void LoadSection(XmlDocument &document,
                 std::string_view section,
                 const std::vector<ConfigGroup> &groups) noexcept
{
    try {
        const XmlNode sectionElement = document.DocumentElement().ChildByName(section);
        for (const ConfigGroup &group : groups) {
            if (group.guarded && !sectionElement.FindChild(group.element)) {
                continue;
            }
            const XmlNode groupElement = sectionElement.ChildByName(group.element);
            for (const ConfigField &field : group.fields) {
                *field.target = ChildByPath(groupElement, field.path).Text();
            }
        }
    } catch (...) {
        // A section load reports nothing; the clients' defaults cover what stayed empty.
    }
}
