#pragma once

#include "clients/XmlError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace pugi {
struct xml_node_struct;
class xml_document;
} // namespace pugi

namespace velmora {

class JsonReader;
class JsonTree;
class LoadWatch;

// The most steps a path of names may have (see XmlNode::FindPath). The answers nest four or five
// deep, and a JSON answer at most kMaxJsonDepth: a longer path names nothing in one, and both
// formats read alike. The bound keeps a path from a document, however long, from costing more
// than a walk of that many steps for each row.
inline constexpr std::size_t kMaxPathSteps = 64;

// A node of an XmlDocument; valid while its document holds the same text. It is an XML element
// or text, or an element of the tree read from a JSON answer, which reads alike, or the absent
// element that ChildByName and ChildByPath give where nothing is: no name, no children, the
// empty text. Reading never changes the document.
class XmlNode
{
public:
    explicit XmlNode(pugi::xml_node_struct *node)
        : m_pointer(node)
    {}

    XmlNode(JsonTree &tree, std::uint32_t index)
        : m_pointer(&tree)
        , m_index(index)
    {}

    std::string Name() const;
    std::size_t ChildCount() const;

    // The child at a position from 0; raises XmlError at or beyond ChildCount().
    XmlNode Child(std::size_t position) const;

    // The first child and the next sibling, or nothing: a walk over a list without counting.
    std::optional<XmlNode> FirstChild() const;
    std::optional<XmlNode> NextSibling() const;

    // The first direct child element of that name, or the absent element when there is none, so
    // that a missing element reads as the empty text.
    XmlNode ChildByName(std::string_view name) const;

    // The first direct child element of that name, or nothing; never creates one.
    std::optional<XmlNode> FindChild(std::string_view name) const;

    // The same along a path of names separated by "/" ("item_basic_info/title"): each step the
    // first child element of that name. A name without "/" is one step. A path of more than
    // kMaxPathSteps steps finds nothing.
    XmlNode ChildByPath(std::string_view path) const;
    std::optional<XmlNode> FindPath(std::string_view path) const;

    // A text for ReadChildTexts to read: the child element's name, or a path of names, and where
    // its text goes.
    struct WantedText
    {
        std::string_view name;
        std::string *text = nullptr;
    };

    // Reads each wanted text as ChildByPath(name).Text() would (from the first child element of
    // that name; the empty text when there is none). The plain names are read
    // in one walk over the children instead of one per name, the paths one by one.
    void ReadChildTexts(std::span<const WantedText> wanted) const;

    // The text of an element without children (empty) or with one text or CDATA child, without
    // leading and trailing whitespace (a text split by comments or processing instructions is
    // one text). Any other element raises XmlError.
    std::string Text() const;

private:
    static constexpr std::uint32_t kXmlNode = 0xFFFFFFFF;

    // A null XML node, on which every reading operation gives nothing.
    static XmlNode Absent() { return XmlNode(static_cast<pugi::xml_node_struct *>(nullptr)); }

    // The tree of the JSON answer that the node belongs to; nullptr for a node of an XML answer.
    JsonTree *Json() const
    {
        return m_index == kXmlNode ? nullptr : static_cast<JsonTree *>(m_pointer);
    }

    pugi::xml_node_struct *Xml() const { return static_cast<pugi::xml_node_struct *>(m_pointer); }

    // Sixteen bytes, so that a node is passed in registers: the loops over rows pass many.
    void *m_pointer;                  // the XML node, or the JSON answer's tree
    std::uint32_t m_index = kXmlNode; // the node's position in that tree
};

// An XML document parsed from memory, or the tree read from a JSON answer (see JsonReader). The
// encoding declaration decides how the bytes are decoded (UTF-8, UTF-16, GBK, GB2312, GB18030 and
// whatever else iconv knows); values come out as UTF-8. Parsing touches neither the network nor the
// file system, reads no DTD and defines no entity beyond XML's five. Comments, processing
// instructions and whitespace-only text (between elements or alone in an element) do not become
// nodes.
//
// Built on pugixml, which parses several times faster than libxml2's tree or reader API (the
// answers are read on every search); the checks it leaves out (text outside the document
// element, undefined references, invalid UTF-8 or characters) are made before and after it.
class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    void Clear();

    bool IsLoaded() const { return m_loaded; }

    // A stop requested on this token ends a running LoadFromText with XmlError: loading a large
    // text takes a while, and the steps before and after the parse ask for a stop as they go.
    // The default token never stops.
    void SetStopToken(std::stop_token token) { m_stopToken = std::move(token); }

    // Replaces the document with the given text; raises XmlError when it is not well-formed or
    // when a stop was requested on the document's stop token.
    void LoadFromText(std::string_view text);

    // The same under the given watch instead of the document's stop token.
    void LoadFromText(std::string_view text, LoadWatch &watch);

    // Replaces the document with the tree of a JSON answer; raises
    // XmlError when the text is not such an answer or when a stop was requested, as LoadFromText.
    void LoadFromJson(std::string_view text);
    void LoadFromJson(std::string_view text, LoadWatch &watch);

    // Raises XmlError when no document is loaded.
    XmlNode DocumentElement() const;

private:
    std::unique_ptr<pugi::xml_document> m_document;
    std::unique_ptr<JsonReader> m_jsonReader; // made by the first JSON answer
    JsonTree *m_jsonTree = nullptr;           // the JSON answer's tree, while one is loaded
    std::stop_token m_stopToken;
    bool m_loaded = false;
};

} // namespace velmora
