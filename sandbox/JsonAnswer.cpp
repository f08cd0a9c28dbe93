/*
 * Turns an XmlElement tree into the marketplace's JSON text by recursion, appending everything to
 * one output string. SerializeJsonAnswer writes the root's name and hands the root to WriteValue.
 * WriteValue picks list, object or leaf form for each element and calls WriteList or WriteObject,
 * which call back into WriteValue for the children. Every string written, names included, passes
 * through EscapeJson.
 */
#include "sandbox/JsonAnswer.h"

#include <cctype>
#include <cstdio>

namespace velmora {

namespace {

// Accepts whole numbers only, with an optional minus and no leading zero. "0" and "-12" pass,
// while "007", "1.5" and "-" do not, so such texts are written as strings.
bool IsNumberText(std::string_view text)
{
    if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    if (text.empty() || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

void WriteString(std::string_view text, std::string &out)
{
    out.append("\"").append(EscapeJson(text)).append("\"");
}

void WriteValue(const XmlElement &element, std::string &out);

void WriteName(const std::string &name, std::string &out)
{
    WriteString(name, out);
    out.append(":");
}

// Rows of one name go into one array; a list holds rows of a single name.
void WriteList(const XmlElement &list, std::string &out)
{
    // Only the first row's name is written, as the array's name; the rows' own names are not
    // written. An empty list writes {}.
    out.append("{");
    if (!list.children.empty()) {
        WriteName(list.children.front().name, out);
        out.append("[");
        for (std::size_t i = 0; i < list.children.size(); ++i) {
            out.append(i == 0 ? "" : ",");
            WriteValue(list.children[i], out);
        }
        out.append("]");
    }
    out.append("}");
}

void WriteObject(const XmlElement &element, std::string &out)
{
    out.append("{");
    // Each child becomes a key, in order; children sharing a name become repeated keys.
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        out.append(i == 0 ? "" : ",");
        WriteName(element.children[i].name, out);
        WriteValue(element.children[i], out);
    }
    out.append("}");
}

void WriteValue(const XmlElement &element, std::string &out)
{
    if (element.IsList()) {
        WriteList(element, out);
    } else if (!element.children.empty() || element.kind == AnswerKind::Object) {
        WriteObject(element, out);
    } else if ((element.kind == AnswerKind::Number && IsNumberText(element.text))
               || (element.kind == AnswerKind::Flag
                   && (element.text == "true" || element.text == "false"))) {
        out.append(element.text);
    } else {
        WriteString(element.text, out);
    }
}

} // namespace

std::string SerializeJsonAnswer(const XmlElement &root)
{
    std::string out = "{";
    WriteName(root.name, out);
    WriteValue(root, out);
    out.append("}");
    return out;
}

std::string EscapeJson(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out.append(escaped);
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace velmora
