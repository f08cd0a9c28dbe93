#include "clients/JsonInput.h"

#include "clients/JsonCharacters.h"
#include "clients/LoadWatch.h"
#include "clients/XmlDocument.h"

#include <pugixml.hpp>

#include <simdjson.h>

#include <memory>
#include <string>
#include <utility>

// simdjson (On-Demand) reads the answers. On the 40-item answer of today's item search (20 KB),
// parsing it and building the tree took about 30 us of CPU with simdjson, against 105 us with
// RapidJSON's SAX reader (validating UTF-8), 160 us with nlohmann::json's SAX parser and 260 us
// with JsonCpp's reader and a walk of its values (Boost.JSON has no Debian 12 package). simdjson
// validates UTF-8 as it indexes the text, leaves each number's text as written for us to take
// (raw_json_token), and descends only where we ask, so the depth bound below is ours to keep. Its
// indexing of an 8 MB text takes milliseconds; the watch is consulted before and then value by
// value.

namespace velmora {

namespace {

namespace ondemand = simdjson::ondemand;

[[noreturn]] void Refuse(const std::string &what)
{
    throw XmlError("the text is not a JSON answer: " + what);
}

void Check(simdjson::error_code error)
{
    if (error != simdjson::SUCCESS) {
        Refuse(simdjson::error_message(error));
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the token is a number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// simdjson leaves the number's text to us unchecked, and an integer of any length is taken.
bool IsJsonNumber(std::string_view token)
{
    std::size_t i = 0;
    const std::size_t size = token.size();
    const auto digits = [&] {
        const std::size_t first = i;
        while (i < size && IsDigit(token[i])) {
            ++i;
        }
        return i > first;
    };
    if (i < size && token[i] == '-') {
        ++i;
    }
    if (i < size && token[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < size && token[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    if (i < size && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < size && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == size;
}

// The number's text without the whitespace that simdjson's token takes up to the next one.
std::string_view NumberText(ondemand::value &value)
{
    std::string_view token = value.raw_json_token();
    while (!token.empty()
           && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n'
               || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    if (!IsJsonNumber(token)) {
        Refuse("\"" + std::string(token.substr(0, 32)) + "\" is not a number");
    }
    return token;
}

class TreeBuilder
{
public:
    explicit TreeBuilder(LoadWatch &watch)
        : m_watch(watch)
    {}

    // Adds the value under `parent` as the element(s) named `name`; `depth` is the nesting of the
    // object or array that holds the value.
    void AddValue(ondemand::value value,
                  pugi::xml_node parent,
                  const std::string &name,
                  std::size_t depth)
    {
        m_watch.Advance(1);
        ondemand::json_type type{};
        Check(value.type().get(type));
        switch (type) {
        case ondemand::json_type::object: {
            ondemand::object object;
            Check(value.get_object().get(object));
            AddMembers(object, Append(parent, name), Deeper(depth));
            break;
        }
        case ondemand::json_type::array: {
            ondemand::array array;
            Check(value.get_array().get(array));
            AddEntries(array, parent, name, Deeper(depth));
            break;
        }
        case ondemand::json_type::string: {
            std::string_view text;
            Check(value.get_string().get(text));
            AddText(Append(parent, name), text);
            break;
        }
        case ondemand::json_type::number:
            AddText(Append(parent, name), NumberText(value));
            break;
        case ondemand::json_type::boolean: {
            bool flag = false;
            Check(value.get_bool().get(flag));
            AddText(Append(parent, name), flag ? "true" : "false");
            break;
        }
        case ondemand::json_type::null: {
            bool null = false;
            Check(value.is_null().get(null));
            if (!null) {
                Refuse("a value that is not null starts like null");
            }
            Append(parent, name);
            break;
        }
        }
    }

    // The object's members as children of the element, in their order.
    void AddMembers(ondemand::object object, pugi::xml_node element, std::size_t depth)
    {
        for (auto member : object) {
            ondemand::field field;
            Check(std::move(member).get(field));
            std::string name = Name(field);
            AddValue(field.value(), element, name, depth);
        }
    }

    // The name of the member, checked.
    std::string Name(ondemand::field &field)
    {
        std::string_view name;
        Check(field.unescaped_key().get(name));
        return std::string(name);
    }

private:
    static std::size_t Deeper(std::size_t depth)
    {
        if (depth >= kMaxJsonDepth) {
            Refuse("objects and arrays nest deeper than " + std::to_string(kMaxJsonDepth));
        }
        return depth + 1;
    }

    // Each entry as an element of the array's name beside the others, as XML repeats an element;
    // an entry that is an array is an element holding its entries alike.
    void AddEntries(ondemand::array array,
                    pugi::xml_node parent,
                    const std::string &name,
                    std::size_t depth)
    {
        for (auto entry : array) {
            ondemand::value value;
            Check(entry.get(value));
            ondemand::json_type type{};
            Check(value.type().get(type));
            if (type != ondemand::json_type::array) {
                AddValue(value, parent, name, depth);
                continue;
            }
            m_watch.Advance(1);
            ondemand::array inner;
            Check(value.get_array().get(inner));
            AddEntries(inner, Append(parent, name), name, Deeper(depth));
        }
    }

    static pugi::xml_node Append(pugi::xml_node parent, const std::string &name)
    {
        const pugi::xml_node element = parent.append_child(name.c_str());
        if (!element) {
            throw XmlError("could not add an element");
        }
        return element;
    }

    static void AddText(pugi::xml_node element, std::string_view text)
    {
        if (text.empty()) {
            return;
        }
        if (!element.append_child(pugi::node_pcdata).set_value(text.data(), text.size())) {
            throw XmlError("could not add a text");
        }
    }

    LoadWatch &m_watch;
};

} // namespace

struct JsonReader::Parser
{
    ondemand::parser parser;
    std::string padded; // the text, followed by the padding simdjson reads past its end
};

JsonReader::JsonReader() = default;

JsonReader::~JsonReader() = default;

void JsonReader::BuildTree(std::string_view text, pugi::xml_document &document, LoadWatch &watch)
{
    watch.Consult();
    if (!m_parser) {
        m_parser = std::make_unique<Parser>();
    }

    struct Release
    {
        std::unique_ptr<Parser> &parser;
        bool large;

        ~Release()
        {
            if (large) {
                parser.reset();
            }
        }
    } release{m_parser, text.size() > kKeptAnswerBytes};

    std::string &padded = m_parser->padded;
    padded.assign(text);
    padded.append(simdjson::SIMDJSON_PADDING, ' ');
    ondemand::document answer;
    Check(m_parser->parser.iterate(padded.data(), text.size(), padded.size()).get(answer));
    watch.Advance(text.size());
    // What XML refuses in a text is refused in a JSON string too, since the two read alike.
    try {
        CheckJsonCharactersForXml(text, watch);
    } catch (const XmlError &error) {
        Refuse(std::string("a string: ") + error.what());
    }
    ondemand::object top;
    Check(answer.get_object().get(top));
    TreeBuilder builder(watch);
    bool hasElement = false;
    for (auto member : top) {
        ondemand::field field;
        Check(std::move(member).get(field));
        if (hasElement) {
            Refuse("its top object has more than one member");
        }
        hasElement = true;
        const std::string name = builder.Name(field);
        ondemand::value value = field.value();
        ondemand::json_type type{};
        Check(value.type().get(type));
        if (type == ondemand::json_type::array) {
            Refuse("its top member is an array, not one element");
        }
        builder.AddValue(value, document, name, 1);
    }
    if (!hasElement) {
        Refuse("its top object has no member");
    }
    // Past the end the document has no current location; anything else is left over.
    if (answer.current_location().error() == simdjson::SUCCESS) {
        Refuse("text follows the answer's object");
    }
}

} // namespace velmora
