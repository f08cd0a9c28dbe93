/*
 * Reads a gateway answer body as JSON (nlohmann) or XML (pugixml) and answers the same path
 * questions for both. The constructor parses once and sets m_parsed, and every query returns empty
 * when it is false. Paths are split by PathParts and walked from the single member under the root
 * (JsonAt) or from the document element (XmlAt). Text and IsNumber read one leaf, while Rows
 * flattens each entry of a list into an AnswerRow keyed by "/"-joined names (FlattenJson or
 * FlattenXml), and RowName names those entries.
 */
#include "tests/sandbox/GatewayAnswer.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

// Splits on every '/', so "a/b" gives {"a","b"} and "a//b" gives {"a","","b"}. A trailing slash
// adds no empty part, and an empty path gives no parts, which leaves the walk at its start.
std::vector<std::string> PathParts(std::string_view path)
{
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        parts.emplace_back(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return parts;
}

std::string JsonText(const nlohmann::json &value)
{
    // Strings come back without their quotes. Numbers, flags and arrays come back as their JSON
    // text, so true gives "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

void FlattenJson(const nlohmann::json &value, const std::string &prefix, AnswerRow &row)
{
    // Only objects are descended, so an array inside a row is stored whole as JSON text. For
    // example {"a":{"b":1}} gives row["a/b"] = "1".
    if (!value.is_object()) {
        row[prefix] = JsonText(value);
        return;
    }
    for (const auto &[name, child] : value.items()) {
        FlattenJson(child, prefix.empty() ? name : prefix + "/" + name, row);
    }
}

void FlattenXml(pugi::xml_node element, const std::string &prefix, AnswerRow &row)
{
    // An element counts as a leaf when it is empty or its first child is text, and then only that
    // text is stored under the prefix.
    if (!element.first_child() || element.first_child().type() == pugi::node_pcdata) {
        row[prefix] = element.child_value();
        return;
    }
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
            FlattenXml(child, prefix.empty() ? child.name() : prefix + "/" + child.name(), row);
        }
    }
}

} // namespace

GatewayAnswer::GatewayAnswer(const std::string &body, bool json)
    : m_json(json)
{
    if (json) {
        // Parsing without exceptions yields a discarded value on bad input. The answer must be an
        // object with exactly one member, which RootName and JsonAt take as the response element.
        m_jsonAnswer = nlohmann::json::parse(body, nullptr, false);
        m_parsed = !m_jsonAnswer.is_discarded() && m_jsonAnswer.is_object()
                && m_jsonAnswer.size() == 1;
    } else {
        m_xmlAnswer = std::make_shared<pugi::xml_document>();
        // A load that succeeds but has no document element still counts as unparsed.
        m_parsed = m_xmlAnswer->load_string(body.c_str()) && m_xmlAnswer->document_element();
    }
}

std::string GatewayAnswer::RootName() const
{
    if (!m_parsed) {
        return {};
    }
    // The begin() of the JSON object is safe here because the constructor required exactly one
    // member.
    return m_json ? m_jsonAnswer.begin().key() : m_xmlAnswer->document_element().name();
}

const nlohmann::json *GatewayAnswer::JsonAt(std::string_view path) const
{
    if (!m_parsed) {
        return nullptr;
    }
    // The walk starts below the response member, so paths never name the root.
    const nlohmann::json *at = &m_jsonAnswer.begin().value();
    for (const std::string &part : PathParts(path)) {
        if (at->is_array()) {
            // On an array the part must be a decimal index, because std::stoul throws on text that
            // is not a number.
            const std::size_t index = std::stoul(part);
            if (index >= at->size()) {
                return nullptr;
            }
            at = &(*at)[index];
        } else if (at->is_object() && at->contains(part)) {
            at = &(*at)[part];
        } else {
            return nullptr;
        }
    }
    return at;
}

pugi::xml_node GatewayAnswer::XmlAt(std::string_view path) const
{
    if (!m_parsed) {
        return {};
    }
    pugi::xml_node at = m_xmlAnswer->document_element();
    for (const std::string &part : PathParts(path)) {
        // Takes the first child of that name. A missing name gives a null node, and every later
        // child() of a null node stays null.
        at = at.child(part.c_str());
    }
    return at;
}

std::optional<std::string> GatewayAnswer::Text(std::string_view path) const
{
    if (m_json) {
        const nlohmann::json *value = JsonAt(path);
        // Only scalars have text, so objects and arrays give nothing.
        if (!value || value->is_object() || value->is_array()) {
            return std::nullopt;
        }
        return JsonText(*value);
    }
    const pugi::xml_node element = XmlAt(path);
    const auto isElement = [](pugi::xml_node child) {
        return child.type() == pugi::node_element;
    };
    // An element with any child element is not a field. An empty element gives "".
    if (!element || element.find_child(isElement)) {
        return std::nullopt;
    }
    return std::string(element.child_value());
}

bool GatewayAnswer::IsNumber(std::string_view path) const
{
    if (m_json) {
        const nlohmann::json *value = JsonAt(path);
        // Only integers count, so 1.5 or "12" written as a string is false.
        return value && value->is_number_integer();
    }
    const std::optional<std::string> text = Text(path);
    // Requires at least one digit and no sign, so "", "-3" and "1.5" are all false.
    return text && !text->empty() && std::ranges::all_of(*text, [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) != 0;
           });
}

std::vector<AnswerRow> GatewayAnswer::Rows(std::string_view listPath) const
{
    std::vector<AnswerRow> rows;
    if (m_json) {
        const nlohmann::json *list = JsonAt(listPath);
        // The list must be an object whose single member is an array, for example {"item":[...]}.
        // Each array entry becomes one row.
        if (list && list->is_object() && list->size() == 1 && list->begin()->is_array()) {
            for (const nlohmann::json &entry : *list->begin()) {
                FlattenJson(entry, {}, rows.emplace_back());
            }
        }
        return rows;
    }
    // A missing list path gives a null node with no children, and therefore no rows. Each child is
    // flattened with an empty prefix, so the row element's own name is not in the keys.
    for (pugi::xml_node row : XmlAt(listPath).children()) {
        FlattenXml(row, {}, rows.emplace_back());
    }
    return rows;
}

std::string GatewayAnswer::RowName(std::string_view listPath) const
{
    if (m_json) {
        const nlohmann::json *list = JsonAt(listPath);
        return list && list->is_object() && list->size() == 1 ? list->begin().key() : std::string{};
    }
    // The name of the first child. It is "" when the list is missing or empty.
    return XmlAt(listPath).first_child().name();
}

} // namespace velmora
