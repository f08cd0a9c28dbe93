#include "clients/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

namespace {

// Refuses every external entity or DTD that the parser might still try to load.
xmlParserInputPtr RefuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

void InitParserOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(&RefuseExternalEntity);
    });
}

std::string_view NameOf(const xmlNode *node)
{
    return node->name ? reinterpret_cast<const char *>(node->name) : std::string_view{};
}

bool IsElement(const xmlNode *node)
{
    return node->type == XML_ELEMENT_NODE;
}

bool IsBlank(const xmlNode *node)
{
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode *>(node));
}

bool IsText(const xmlNode *node)
{
    return node && node->type == XML_TEXT_NODE;
}

// Drops comments and processing instructions below the element, joining the texts on either side
// of one into a single text ("a<!--x-->b" reads as "ab"), then drops whitespace-only text, so that
// a pretty-printed answer has the same nodes as a compact one: an empty list written across lines
// counts no children, and a leaf holding only whitespace reads as the empty text.
void DropNonContentNodes(xmlNode *element)
{
    xmlNode *child = element->children;
    while (child) {
        xmlNode *next = child->next;
        if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (IsText(child) && IsText(child->prev)) {
            xmlTextMerge(child->prev, child);
        }
        child = next;
    }
    child = element->children;
    while (child) {
        xmlNode *next = child->next;
        if (IsBlank(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (IsElement(child)) {
            DropNonContentNodes(child);
        }
        child = next;
    }
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string XmlNode::Name() const
{
    return std::string(NameOf(m_node));
}

std::size_t XmlNode::ChildCount() const
{
    std::size_t count = 0;
    for (const xmlNode *child = m_node->children; child; child = child->next) {
        ++count;
    }
    return count;
}

XmlNode XmlNode::Child(std::size_t position) const
{
    xmlNode *child = m_node->children;
    for (std::size_t i = 0; child && i < position; ++i) {
        child = child->next;
    }
    if (!child) {
        throw XmlError("child position out of range");
    }
    return XmlNode(child);
}

std::optional<XmlNode> XmlNode::FindChild(std::string_view name) const
{
    for (xmlNode *child = m_node->children; child; child = child->next) {
        if (IsElement(child) && NameOf(child) == name) {
            return XmlNode(child);
        }
    }
    return std::nullopt;
}

XmlNode XmlNode::ChildByName(std::string_view name) const
{
    if (auto found = FindChild(name)) {
        return *found;
    }
    const std::string owned(name);
    xmlNode *created =
            xmlNewChild(m_node, nullptr, reinterpret_cast<const xmlChar *>(owned.c_str()), nullptr);
    if (!created) {
        throw XmlError("could not add an element");
    }
    return XmlNode(created);
}

std::string XmlNode::Text() const
{
    const xmlNode *child = m_node->children;
    if (!child) {
        return {};
    }
    const bool onlyChild = child->next == nullptr;
    if (!onlyChild || (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)) {
        throw XmlError("element <" + Name() + "> holds more than a text");
    }
    const char *content = reinterpret_cast<const char *>(child->content);
    return std::string(Trimmed(content ? content : ""));
}

void XmlDocument::DocumentDeleter::operator()(_xmlDoc *document) const
{
    xmlFreeDoc(document);
}

XmlDocument::XmlDocument()
{
    InitParserOnce();
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::Clear()
{
    m_document.reset();
}

void XmlDocument::LoadFromText(std::string_view text)
{
    Clear();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw XmlError("the text is too large");
    }
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
    if (!context) {
        throw XmlError("could not create an XML parser");
    }
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc *parsed = xmlCtxtReadMemory(
            context.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions);
    if (!parsed || !context->wellFormed) {
        xmlFreeDoc(parsed);
        throw XmlError("the text is not well-formed XML");
    }
    m_document.reset(parsed);
    if (xmlNode *root = xmlDocGetRootElement(parsed)) {
        DropNonContentNodes(root);
    } else {
        Clear();
        throw XmlError("the document has no element");
    }
}

XmlNode XmlDocument::DocumentElement() const
{
    xmlNode *root = m_document ? xmlDocGetRootElement(m_document.get()) : nullptr;
    if (!root) {
        throw XmlError("no document is loaded");
    }
    return XmlNode(root);
}
