/*
 * Builds the gateway's answer trees and writes them as XML text. The factory functions make
 * leaves, list-marked elements and objects. The Add helpers append a child and return a reference
 * to it, so callers fill it in place. Write recurses depth first, escaping attribute values and
 * leaf text, or writing a cdata leaf raw. SerializeAnswer wraps the result in a declaration and a
 * trailing comment.
 */
#include "sandbox/XmlAnswer.h"

#include <algorithm>

namespace velmora {

namespace {

void Write(const XmlElement &element, std::string &out)
{
    out.append("<").append(element.name);
    for (const auto &[name, value] : element.attributes) {
        out.append(" ").append(name).append("=\"").append(EscapeXml(value)).append("\"");
    }
    out.append(">");
    // An element with children writes only them, ignoring its own text and cdata flag; a childless
    // element with empty text writes as an open and close tag with nothing between.
    if (element.children.empty() && element.cdata) {
        out.append("<![CDATA[").append(element.text).append("]]>");
    } else if (element.children.empty()) {
        out.append(EscapeXml(element.text));
    } else {
        for (const XmlElement &child : element.children) {
            Write(child, out);
        }
    }
    out.append("</").append(element.name).append(">");
}

} // namespace

XmlElement XmlElement::Leaf(std::string name, std::string text)
{
    XmlElement element;
    element.name = std::move(name);
    element.text = std::move(text);
    return element;
}

XmlElement XmlElement::List(std::string name)
{
    XmlElement element;
    element.name = std::move(name);
    element.attributes.emplace_back("list", "true");
    return element;
}

XmlElement XmlElement::Object(std::string name)
{
    XmlElement element;
    element.name = std::move(name);
    element.kind = AnswerKind::Object;
    return element;
}

bool XmlElement::IsList() const
{
    // Matches only the exact pair that List adds, so a list attribute with any other value does
    // not make the element a list.
    return std::ranges::find(attributes, std::pair<std::string, std::string>("list", "true"))
            != attributes.end();
}

XmlElement &XmlElement::Add(XmlElement child)
{
    children.push_back(std::move(child));
    // The reference points into children and is invalidated by a later Add to the same element,
    // since push_back may reallocate.
    return children.back();
}

XmlElement &XmlElement::AddLeaf(std::string leafName, std::string leafText)
{
    return Add(Leaf(std::move(leafName), std::move(leafText)));
}

XmlElement &XmlElement::AddNumber(std::string leafName, long long number)
{
    XmlElement &leaf = AddLeaf(std::move(leafName), std::to_string(number));
    // AddLeaf always makes a Text leaf, so the kind is set afterwards; Write never reads kind, so
    // the XML digits are the same either way.
    leaf.kind = AnswerKind::Number;
    return leaf;
}

XmlElement &XmlElement::AddFlag(std::string leafName, bool flag)
{
    XmlElement &leaf = AddLeaf(std::move(leafName), flag ? "true" : "false");
    leaf.kind = AnswerKind::Flag;
    return leaf;
}

XmlElement *FirstLeaf(XmlElement &element)
{
    // A childless element is its own first leaf, so the search stops at the end of the leftmost
    // descent.
    if (element.children.empty()) {
        return &element;
    }
    for (XmlElement &child : element.children) {
        if (XmlElement *leaf = FirstLeaf(child)) {
            return leaf;
        }
    }
    return nullptr;
}

std::string SerializeAnswer(const XmlElement &root, std::string_view encodingName)
{
    std::string out;
    out.append("<?xml version=\"1.0\" encoding=\"").append(encodingName).append("\" ?>");
    Write(root, out);
    // The comment is written after the root element has closed.
    out.append("<!--top-sandbox.velmora-->");
    return out;
}

std::string SerializeElement(const XmlElement &element)
{
    std::string out;
    Write(element, out);
    return out;
}

std::string EscapeXml(std::string_view text)
{
    std::string out;
    // Reserves only the unescaped size; each escaped character grows the output past it, as &
    // becomes five characters.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\'':
            out.append("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace velmora
