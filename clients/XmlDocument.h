#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

// Raised for a text that is not well-formed XML and for the failing node operations below.
class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A node of an XmlDocument; valid while its document holds the same text.
class XmlNode
{
public:
    explicit XmlNode(_xmlNode *node)
        : m_node(node)
    {}

    std::string Name() const;
    std::size_t ChildCount() const;

    // The child at a position from 0; raises XmlError at or beyond ChildCount().
    XmlNode Child(std::size_t position) const;

    // The first direct child element of that name. When there is none, an empty element of that
    // name is appended and returned, so that its text reads as the empty text.
    XmlNode ChildByName(std::string_view name) const;

    // The first direct child element of that name, or nothing; never creates one.
    std::optional<XmlNode> FindChild(std::string_view name) const;

    // The text of an element without children (empty) or with one text or CDATA child, without
    // leading and trailing whitespace. Any other element raises XmlError.
    std::string Text() const;

private:
    _xmlNode *m_node;
};

// An XML document parsed from memory with libxml2. The encoding declaration decides how the
// bytes are decoded; values come out as UTF-8. Parsing touches neither the network nor the file
// system and expands no external entity. Comments, processing instructions and whitespace-only
// text (between elements or alone in an element) do not become nodes.
class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    void Clear();

    bool IsLoaded() const { return m_document != nullptr; }

    // Replaces the document with the given text; raises XmlError when it is not well-formed.
    void LoadFromText(std::string_view text);

    // Raises XmlError when no document is loaded.
    XmlNode DocumentElement() const;

private:
    struct DocumentDeleter
    {
        void operator()(_xmlDoc *document) const;
    };

    std::unique_ptr<_xmlDoc, DocumentDeleter> m_document;
};
