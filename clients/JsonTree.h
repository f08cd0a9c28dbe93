#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace velmora {

// The tree of a JSON answer as the readers walk it: elements with a name, and either children or
// a text. The names and texts are views into the memory of the reader that built the tree (its
// copy of the answer and its parser's strings), so the tree is read while that reader holds the
// same answer. Nodes are kept in one array and linked by position: building the tree costs one
// append per value, where a general XML tree allocates and copies every name and text.
class JsonTree
{
public:
    using Index = std::uint32_t;
    static constexpr Index kNone = std::numeric_limits<Index>::max();

    struct Node
    {
        std::string_view name;
        std::string_view text; // a scalar's text; empty for objects, arrays, null and ""
        Index firstChild = kNone;
        Index nextSibling = kNone;
    };

    // The siblings appended so far below one parent: where the next one is linked.
    struct Siblings
    {
        Index first = kNone;
        Index last = kNone;
    };

    // Appends a node after the siblings and returns its position.
    Index Append(Siblings &siblings, std::string_view name, std::string_view text = {})
    {
        const auto index = static_cast<Index>(m_nodes.size());
        m_nodes.push_back(Node{name, text, kNone, kNone});
        if (siblings.last == kNone) {
            siblings.first = index;
        } else {
            m_nodes[siblings.last].nextSibling = index;
        }
        siblings.last = index;
        return index;
    }

    void SetChildren(Index parent, const Siblings &children)
    {
        m_nodes[parent].firstChild = children.first;
    }

    const Node &At(Index index) const { return m_nodes[index]; }

    // The top element: the first node appended.
    static constexpr Index kTop = 0;

    void Clear() { m_nodes.clear(); }

private:
    std::vector<Node> m_nodes;
};

} // namespace velmora
