#include "clients/XmlDocument.h"

#include "clients/JsonInput.h"
#include "clients/JsonTree.h"
#include "clients/LoadWatch.h"
#include "clients/XmlInput.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

// Comments, instructions and whitespace-only text are never kept. The fragment option keeps
// text outside the document element, so that it can be refused.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol
        | pugi::parse_wconv_attribute | pugi::parse_fragment;
// When a comment or instruction splits a text, whitespace-only text is kept as well, so that
// "a<!--x--> <?y?>b" joins into "a b"; the walk after the parse drops what stays blank.
constexpr unsigned kJoiningParseOptions = kParseOptions | pugi::parse_ws_pcdata;

bool IsPcdata(const pugi::xml_node &node)
{
    return node.type() == pugi::node_pcdata;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(const char *text)
{
    for (; *text; ++text) {
        if (!IsSpace(*text)) {
            return false;
        }
    }
    return true;
}

// Joins the texts that a dropped comment or instruction had split and drops whitespace-only text
// among the element's children.
void TidyChildren(pugi::xml_node element, LoadWatch &watch)
{
    pugi::xml_node child = element.first_child();
    while (child) {
        watch.Advance(1);
        pugi::xml_node next = child.next_sibling();
        if (!IsPcdata(child)) {
            child = next;
            continue;
        }
        if (IsPcdata(next)) {
            std::string joined = child.value();
            for (; IsPcdata(next); next = child.next_sibling()) {
                const std::size_t before = joined.size();
                joined += next.value();
                element.remove_child(next);
                watch.Advance(joined.size() - before + 1);
            }
            child.set_value(joined.c_str());
        }
        if (IsBlank(child.value())) {
            element.remove_child(child);
        }
        child = next;
    }
}

// Tidies every element below the root, without recursion: documents may nest deeply.
void TidyTree(pugi::xml_node root, LoadWatch &watch)
{
    pugi::xml_node node = root;
    while (node) {
        TidyChildren(node, watch);
        pugi::xml_node next =
                node.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; });
        while (!next && node != root) {
            for (next = node.next_sibling(); next && next.type() != pugi::node_element;
                 next = next.next_sibling()) {
                watch.Advance(1);
            }
            if (!next) {
                node = node.parent();
            }
        }
        node = next;
    }
}

// The one element at the top of the parsed fragment; anything but blank text beside it fails.
pugi::xml_node DocumentElementOf(const pugi::xml_document &document, LoadWatch &watch)
{
    pugi::xml_node root;
    for (pugi::xml_node child : document.children()) {
        watch.Advance(1);
        if (child.type() == pugi::node_element && !root) {
            root = child;
        } else if (!(IsPcdata(child) && IsBlank(child.value()))) {
            throw XmlError("the text is not well-formed XML");
        }
    }
    if (!root) {
        throw XmlError("the document has no element");
    }
    return root;
}

std::string_view Trimmed(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsSpace(text[first])) {
        ++first;
    }
    while (last > first && IsSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Whether the NUL-terminated name equals the wanted one, without measuring it first.
bool CStringIs(const char *name, std::string_view wanted)
{
    // Most names differ in their first character; comparing it first spares a call for each.
    if (wanted.empty()) {
        return *name == '\0';
    }
    return *name == wanted.front() && std::strncmp(name, wanted.data(), wanted.size()) == 0
            && name[wanted.size()] == '\0';
}

bool IsPath(std::string_view name)
{
    return name.find('/') != std::string_view::npos;
}

// Whether the path has at most kMaxPathSteps steps; looks no further than the bound's slashes.
bool WithinStepBound(std::string_view path)
{
    static_assert(kMaxPathSteps == kMaxJsonDepth, "a path as deep as a JSON answer may nest");
    std::size_t slashes = 0;
    for (std::size_t at = path.find('/'); at != std::string_view::npos;
         at = path.find('/', at + 1)) {
        if (++slashes == kMaxPathSteps) {
            return false;
        }
    }
    return true;
}

std::optional<XmlNode> Wrapped(const pugi::xml_node &node)
{
    if (!node) {
        return std::nullopt;
    }
    return XmlNode(node.internal_object());
}

std::optional<XmlNode> Wrapped(JsonTree &tree, JsonTree::Index index)
{
    if (index == JsonTree::kNone) {
        return std::nullopt;
    }
    return XmlNode(tree, index);
}

// The wanted names by length, a bit for each: the names that a child's name can equal.
class WantedByLength
{
public:
    explicit WantedByLength(std::span<const XmlNode::WantedText> wanted)
    {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            m_masks[std::min(wanted[i].name.size(), kLongest)] |= 1ULL << i;
        }
    }

    std::uint64_t Of(std::size_t length) const { return m_masks[std::min(length, kLongest)]; }

private:
    static constexpr std::size_t kLongest = 31; // longer names share the last entry
    std::array<std::uint64_t, kLongest + 1> m_masks{};
};

// A walk over the children of an XML element, for the loops below that run for every field of
// every row: they are written once for both kinds of tree and compiled for each.
class XmlChildren
{
public:
    explicit XmlChildren(pugi::xml_node parent)
        : m_child(parent.first_child())
    {}

    explicit operator bool() const { return static_cast<bool>(m_child); }

    void Next() { m_child = m_child.next_sibling(); }

    bool IsElement() const { return m_child.type() == pugi::node_element; }

    bool NameIs(std::string_view name) const { return CStringIs(m_child.name(), name); }

    // Every wanted name is a candidate: measuring each name would cost what an index spares.
    struct WantedIndex
    {
        explicit WantedIndex(std::span<const XmlNode::WantedText> /*wanted*/) {}
    };

    static std::uint64_t Candidates(const WantedIndex & /*index*/) { return ~0ULL; }

    XmlNode Node() const { return XmlNode(m_child.internal_object()); }

    void ReadText(std::string &text) const { text = Node().Text(); }

private:
    pugi::xml_node m_child;
};

// The same over the children of an element of a JSON answer's tree, all of them elements.
class JsonChildren
{
public:
    JsonChildren(JsonTree &tree, JsonTree::Index parent)
        : m_tree(tree)
        , m_child(tree.At(parent).firstChild)
    {}

    explicit operator bool() const { return m_child != JsonTree::kNone; }

    void Next() { m_child = m_tree.At(m_child).nextSibling; }

    static bool IsElement() { return true; }

    bool NameIs(std::string_view name) const { return m_tree.At(m_child).name == name; }

    XmlNode Node() const { return XmlNode(m_tree, m_child); }

    using WantedIndex = WantedByLength;

    std::uint64_t Candidates(const WantedIndex &byLength) const
    {
        return byLength.Of(m_tree.At(m_child).name.size());
    }

    void ReadText(std::string &text) const
    {
        const JsonTree::Node &node = m_tree.At(m_child);
        if (node.firstChild != JsonTree::kNone) {
            Node().Text(); // raises, saying why
        }
        text.assign(Trimmed(node.text));
    }

private:
    JsonTree &m_tree;
    JsonTree::Index m_child;
};

template <class Children>
std::optional<XmlNode> FindElement(Children children, std::string_view name)
{
    for (; children; children.Next()) {
        if (children.IsElement() && children.NameIs(name)) {
            return children.Node();
        }
    }
    return std::nullopt;
}

// Reads the pending wanted texts (a bit each) from the first child element of each name, in one
// walk over the children; the texts of names not found are emptied.
template <class Children>
void ReadPendingTexts(Children children,
                      std::span<const XmlNode::WantedText> wanted,
                      std::uint64_t pending)
{
    const typename Children::WantedIndex index(wanted);
    for (; children && pending; children.Next()) {
        if (!children.IsElement()) {
            continue;
        }
        for (std::uint64_t candidates = children.Candidates(index) & pending; candidates != 0;
             candidates &= candidates - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
            if (children.NameIs(wanted[i].name)) {
                children.ReadText(*wanted[i].text);
                pending &= ~(1ULL << i);
            }
        }
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if ((pending >> i & 1) != 0) {
            wanted[i].text->clear();
        }
    }
}

} // namespace

std::string XmlNode::Name() const
{
    if (JsonTree *tree = Json()) {
        return std::string(tree->At(m_index).name);
    }
    return pugi::xml_node(Xml()).name();
}

std::size_t XmlNode::ChildCount() const
{
    std::size_t count = 0;
    for (auto child = FirstChild(); child; child = child->NextSibling()) {
        ++count;
    }
    return count;
}

XmlNode XmlNode::Child(std::size_t position) const
{
    auto child = FirstChild();
    for (std::size_t i = 0; child && i < position; ++i) {
        child = child->NextSibling();
    }
    if (!child) {
        throw XmlError("child position out of range");
    }
    return *child;
}

std::optional<XmlNode> XmlNode::FirstChild() const
{
    if (JsonTree *tree = Json()) {
        return Wrapped(*tree, tree->At(m_index).firstChild);
    }
    return Wrapped(pugi::xml_node(Xml()).first_child());
}

std::optional<XmlNode> XmlNode::NextSibling() const
{
    if (JsonTree *tree = Json()) {
        return Wrapped(*tree, tree->At(m_index).nextSibling);
    }
    return Wrapped(pugi::xml_node(Xml()).next_sibling());
}

std::optional<XmlNode> XmlNode::FindChild(std::string_view name) const
{
    if (JsonTree *tree = Json()) {
        return FindElement(JsonChildren(*tree, m_index), name);
    }
    return FindElement(XmlChildren(pugi::xml_node(Xml())), name);
}

std::optional<XmlNode> XmlNode::FindPath(std::string_view path) const
{
    if (!WithinStepBound(path)) {
        return std::nullopt;
    }
    std::optional<XmlNode> node = *this;
    for (std::size_t begin = 0; node;) {
        const std::size_t slash = path.find('/', begin);
        node = node->FindChild(path.substr(begin, slash - begin));
        if (slash == std::string_view::npos) {
            break;
        }
        begin = slash + 1;
    }
    return node;
}

XmlNode XmlNode::ChildByPath(std::string_view path) const
{
    return FindPath(path).value_or(Absent());
}

void XmlNode::ReadChildTexts(std::span<const WantedText> wanted) const
{
    constexpr std::size_t kMaxAtOnce = 64;
    if (wanted.size() > kMaxAtOnce) {
        for (const WantedText &one : wanted) {
            const std::optional<XmlNode> child = FindPath(one.name);
            *one.text = child ? child->Text() : std::string();
        }
        return;
    }
    std::uint64_t pending = wanted.size() == kMaxAtOnce ? ~0ULL : (1ULL << wanted.size()) - 1;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (IsPath(wanted[i].name)) {
            const std::optional<XmlNode> child = FindPath(wanted[i].name);
            *wanted[i].text = child ? child->Text() : std::string();
            pending &= ~(1ULL << i);
        }
    }
    if (JsonTree *tree = Json()) {
        ReadPendingTexts(JsonChildren(*tree, m_index), wanted, pending);
    } else {
        ReadPendingTexts(XmlChildren(pugi::xml_node(Xml())), wanted, pending);
    }
}

XmlNode XmlNode::ChildByName(std::string_view name) const
{
    return FindChild(name).value_or(Absent());
}

std::string XmlNode::Text() const
{
    if (JsonTree *tree = Json()) {
        const JsonTree::Node &node = tree->At(m_index);
        if (node.firstChild != JsonTree::kNone) {
            throw XmlError("element <" + Name() + "> holds more than a text");
        }
        return std::string(Trimmed(node.text));
    }
    const pugi::xml_node child = pugi::xml_node(Xml()).first_child();
    if (!child) {
        return {};
    }
    const bool onlyChild = !child.next_sibling();
    if (!onlyChild || (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)) {
        throw XmlError("element <" + Name() + "> holds more than a text");
    }
    return std::string(Trimmed(child.value()));
}

XmlDocument::XmlDocument()
    : m_document(std::make_unique<pugi::xml_document>())
{}

XmlDocument::~XmlDocument() = default;

void XmlDocument::Clear()
{
    m_document->reset();
    if (m_jsonReader) {
        m_jsonReader->Release();
    }
    m_jsonTree = nullptr;
    m_loaded = false;
}

void XmlDocument::LoadFromText(std::string_view text)
{
    LoadWatch watch(m_stopToken);
    LoadFromText(text, watch);
}

void XmlDocument::LoadFromText(std::string_view text, LoadWatch &watch)
{
    Clear();
    watch.Consult();
    std::string converted;
    const std::string_view utf8 = DocumentAsUtf8(text, converted);
    watch.Consult();
    CheckXmlCharacters(utf8, watch);
    const bool joinTexts = CheckReferences(utf8, watch);
    const pugi::xml_parse_result result =
            m_document->load_buffer(utf8.data(),
                                    utf8.size(),
                                    joinTexts ? kJoiningParseOptions : kParseOptions,
                                    pugi::encoding_utf8);
    if (!result) {
        Clear();
        throw XmlError("the text is not well-formed XML");
    }
    try {
        watch.Consult();
        const pugi::xml_node root = DocumentElementOf(*m_document, watch);
        if (joinTexts) {
            TidyTree(root, watch);
        }
    } catch (...) {
        Clear();
        throw;
    }
    m_loaded = true;
}

void XmlDocument::LoadFromJson(std::string_view text)
{
    LoadWatch watch(m_stopToken);
    LoadFromJson(text, watch);
}

void XmlDocument::LoadFromJson(std::string_view text, LoadWatch &watch)
{
    Clear();
    try {
        if (!m_jsonReader) {
            m_jsonReader = std::make_unique<JsonReader>();
        }
        m_jsonTree = &m_jsonReader->Read(text, watch);
    } catch (...) {
        Clear();
        throw;
    }
    m_loaded = true;
}

XmlNode XmlDocument::DocumentElement() const
{
    if (!m_loaded) {
        throw XmlError("no document is loaded");
    }
    if (m_jsonTree) {
        return XmlNode(*m_jsonTree, JsonTree::kTop);
    }
    return XmlNode(m_document->document_element().internal_object());
}

} // namespace velmora
