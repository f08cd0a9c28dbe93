#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// What an element stands for where XML and JSON differ. XML writes every leaf as text; JSON writes
// a number or a flag bare, as the marketplace's JSON answers do, and an object as {} even when it
// holds nothing.
enum class AnswerKind {
    Text,
    Number,
    Flag, // "true" or "false"
    Object,
};

// An answer element of the gateway: either a text leaf or an element with child elements.
struct XmlElement
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlElement> children;
    AnswerKind kind = AnswerKind::Text;
    // XML writes the text as one CDATA section, unescaped, so that each of its characters takes
    // one byte of the answer; the text must not hold "]]>". JSON escapes it as ever.
    bool cdata = false;

    static XmlElement Leaf(std::string name, std::string text);
    static XmlElement List(std::string name); // carries list="true", as the marketplace marks lists
    static XmlElement Object(std::string name);

    bool IsList() const;

    XmlElement &Add(XmlElement child);
    XmlElement &AddLeaf(std::string name, std::string text);
    XmlElement &AddNumber(std::string name, long long number);
    XmlElement &AddFlag(std::string name, bool flag);
};

// The first element without children, depth first, or nullptr.
XmlElement *FirstLeaf(XmlElement &element);

// The whole answer: declaration (with the given encoding name), the element, and the trailing
// comment the marketplace's gateway writes after it. Texts are written as they are, escaped.
std::string SerializeAnswer(const XmlElement &root, std::string_view encodingName = "utf-8");

// The element alone, without declaration or comment.
std::string SerializeElement(const XmlElement &element);

// "&", "<", ">", quotes escaped for XML text and attribute values; the sandbox's HTML pages use
// it too, as "&apos;" is an HTML entity as well.
std::string EscapeXml(std::string_view text);

} // namespace velmora
