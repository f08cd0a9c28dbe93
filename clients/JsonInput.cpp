#include "clients/JsonInput.h"

#include "clients/JsonCharacters.h"
#include "clients/JsonTree.h"
#include "clients/LoadWatch.h"
#include "clients/XmlError.h"

#include <simdjson.h>

#include <memory>
#include <string>
#include <utility>

// simdjson (On-Demand) reads the answers. On the 40-item answer of today's item search (20 KB),
// parsing it and building a pugixml tree took about 30 us of CPU with simdjson, against 105 us with
// RapidJSON's SAX reader (validating UTF-8), 160 us with nlohmann::json's SAX parser and 260 us
// with JsonCpp's reader and a walk of its values (Boost.JSON has no Debian 12 package). simdjson
// validates UTF-8 as it indexes the text, leaves each number's text as written for us to take
// (raw_json_token), and descends only where we ask, so the depth bound below is ours to keep. Its
// indexing of an 8 MB text takes milliseconds; the watch is consulted before and then value by
// value.
//
// The tree is a JsonTree, not a pugixml tree: pugixml allocates and copies every name and text,
// which took half of a whole read (load and rows) of that answer. A JsonTree views the names and
// texts where they are, in the copy of the answer when they hold no escape, and the read fell from
// 60 to 30 us.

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

// The value's text as written, without the whitespace that simdjson's token takes up to the next
// one.
std::string_view TokenText(ondemand::value &value)
{
    std::string_view token = value.raw_json_token();
    while (!token.empty()
           && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n'
               || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    return token;
}

// The number's text as written, checked.
std::string_view NumberText(std::string_view token)
{
    if (!IsJsonNumber(token)) {
        Refuse("\"" + std::string(token.substr(0, 32)) + "\" is not a number");
    }
    return token;
}

// The string's text: where it holds no escape, the characters between its quotes in the answer
// (the parser has checked them), since unescaping would only copy them; else the unescaped text in
// the parser's memory. The tree views either. `escapes` says whether the answer holds any. Either
// way the string is read as one, so that the parser checks what follows it: a string left unread
// is skipped as if it were a member's name when a colon follows it.
std::string_view StringText(ondemand::value &value, bool escapes)
{
    const std::string_view token = TokenText(value);
    if (token.size() >= 2 && (!escapes || token.find('\\') == std::string_view::npos)) {
        ondemand::raw_json_string read;
        Check(value.get_raw_json_string().get(read));
        return token.substr(1, token.size() - 2);
    }
    std::string_view text;
    Check(value.get_string().get(text));
    return text;
}

class TreeBuilder
{
public:
    TreeBuilder(JsonTree &tree, LoadWatch &watch, bool escapes)
        : m_tree(tree)
        , m_watch(watch)
        , m_escapes(escapes)
    {}

    // Adds the value after the siblings as the element(s) named `name`; `depth` is the nesting of
    // the object or array that holds the value.
    void AddValue(ondemand::value value,
                  JsonTree::Siblings &siblings,
                  std::string_view name,
                  std::size_t depth)
    {
        m_watch.Advance(1);
        ondemand::json_type type{};
        Check(value.type().get(type));
        switch (type) {
        case ondemand::json_type::object: {
            ondemand::object object;
            Check(value.get_object().get(object));
            const JsonTree::Index element = m_tree.Append(siblings, name);
            JsonTree::Siblings members;
            AddMembers(object, members, Deeper(depth));
            m_tree.SetChildren(element, members);
            break;
        }
        case ondemand::json_type::array: {
            ondemand::array array;
            Check(value.get_array().get(array));
            AddEntries(array, siblings, name, Deeper(depth));
            break;
        }
        case ondemand::json_type::string:
            m_tree.Append(siblings, name, StringText(value, m_escapes));
            break;
        case ondemand::json_type::number:
            m_tree.Append(siblings, name, NumberText(TokenText(value)));
            break;
        case ondemand::json_type::boolean: {
            bool flag = false;
            Check(value.get_bool().get(flag));
            m_tree.Append(siblings, name, flag ? "true" : "false");
            break;
        }
        case ondemand::json_type::null: {
            bool null = false;
            Check(value.is_null().get(null));
            if (!null) {
                Refuse("a value that is not null starts like null");
            }
            m_tree.Append(siblings, name);
            break;
        }
        }
    }

    // The object's members as elements after the siblings, in their order.
    void AddMembers(ondemand::object object, JsonTree::Siblings &siblings, std::size_t depth)
    {
        for (auto member : object) {
            ondemand::field field;
            Check(std::move(member).get(field));
            const std::string_view name = Name(field);
            AddValue(field.value(), siblings, name, depth);
        }
    }

    // The name of the member, as StringText takes a string's text.
    static std::string_view Name(ondemand::field &field)
    {
        const char *begin = field.key().raw();
        const char *end = begin;
        while (*end != '"' && *end != '\\') {
            ++end;
        }
        if (*end == '"') {
            return {begin, static_cast<std::size_t>(end - begin)};
        }
        std::string_view name;
        Check(field.unescaped_key().get(name));
        return name;
    }

private:
    static std::size_t Deeper(std::size_t depth)
    {
        if (depth >= kMaxJsonDepth) {
            Refuse("objects and arrays nest deeper than " + std::to_string(kMaxJsonDepth));
        }
        return depth + 1;
    }

    // Each entry as an element of the array's name after the siblings, as XML repeats an element;
    // an entry that is an array is an element holding its entries alike.
    void AddEntries(ondemand::array array,
                    JsonTree::Siblings &siblings,
                    std::string_view name,
                    std::size_t depth)
    {
        for (auto entry : array) {
            ondemand::value value;
            Check(entry.get(value));
            ondemand::json_type type{};
            Check(value.type().get(type));
            if (type != ondemand::json_type::array) {
                AddValue(value, siblings, name, depth);
                continue;
            }
            m_watch.Advance(1);
            ondemand::array inner;
            Check(value.get_array().get(inner));
            const JsonTree::Index element = m_tree.Append(siblings, name);
            JsonTree::Siblings entries;
            AddEntries(inner, entries, name, Deeper(depth));
            m_tree.SetChildren(element, entries);
        }
    }

    JsonTree &m_tree;
    LoadWatch &m_watch;
    bool m_escapes; // whether the answer holds an escape anywhere
};

} // namespace

struct JsonReader::Parser
{
    ondemand::parser parser;
    std::string padded; // the text, followed by the padding simdjson reads past its end
    JsonTree tree;
    bool large = false; // the last answer was larger than kKeptAnswerBytes
};

JsonReader::JsonReader() = default;

JsonReader::~JsonReader() = default;

void JsonReader::Release()
{
    if (m_parser && m_parser->large) {
        m_parser.reset();
    } else if (m_parser) {
        m_parser->tree.Clear();
    }
}

JsonTree &JsonReader::Read(std::string_view text, LoadWatch &watch)
{
    // A byte order mark, which JSON's grammar does not take but servers send, as before XML.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Release();
    watch.Consult();
    if (!m_parser) {
        m_parser = std::make_unique<Parser>();
    }
    m_parser->large = text.size() > kKeptAnswerBytes;
    std::string &padded = m_parser->padded;
    padded.assign(text);
    padded.append(simdjson::SIMDJSON_PADDING, ' ');
    ondemand::document answer;
    Check(m_parser->parser.iterate(padded.data(), text.size(), padded.size()).get(answer));
    watch.Advance(text.size());
    // What XML refuses in a text is refused in a JSON string too, since the two read alike.
    bool escapes = true;
    try {
        escapes = CheckJsonCharactersForXml(text, watch);
    } catch (const XmlError &error) {
        Refuse(std::string("a string: ") + error.what());
    }
    ondemand::object top;
    Check(answer.get_object().get(top));
    JsonTree &tree = m_parser->tree;
    TreeBuilder builder(tree, watch, escapes);
    JsonTree::Siblings element;
    for (auto member : top) {
        ondemand::field field;
        Check(std::move(member).get(field));
        if (element.first != JsonTree::kNone) {
            Refuse("its top object has more than one member");
        }
        const std::string_view name = TreeBuilder::Name(field);
        ondemand::value value = field.value();
        ondemand::json_type type{};
        Check(value.type().get(type));
        if (type == ondemand::json_type::array) {
            Refuse("its top member is an array, not one element");
        }
        builder.AddValue(value, element, name, 1);
    }
    if (element.first == JsonTree::kNone) {
        Refuse("its top object has no member");
    }
    // Past the end the document has no current location; anything else is left over.
    if (answer.current_location().error() == simdjson::SUCCESS) {
        Refuse("text follows the answer's object");
    }
    return tree;
}

} // namespace velmora
