// A JSON answer loaded into the document: the tree an XML answer of the same shape gives, and
// what is refused.

#include "clients/JsonInput.h"
#include "clients/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora {

namespace {

// The tree below a node as name(text) or name[children,...], texts read as the clients read them.
std::string Shape(XmlNode node)
{
    std::string shape = node.Name();
    // Text() throws XmlError for an element that holds elements, so a node with only text comes
    // back as name(text), for example <a>1</a> gives "a(1)".
    try {
        return shape + "(" + node.Text() + ")";
    } catch (const XmlError &) {
        // an element holding elements
    }
    // Only an element holding elements gets here; its children are joined in order, with a comma
    // only when another sibling follows, so <r><a>1</a><b>2</b></r> gives "r[a(1),b(2)]".
    shape += "[";
    // FirstChild and NextSibling give a value that tests false when there is no node, which ends
    // the walk.
    for (auto child = node.FirstChild(); child; child = child->NextSibling()) {
        shape += Shape(*child) + (child->NextSibling() ? "," : "");
    }
    return shape + "]";
}

// Loads the JSON into a fresh document and describes its tree, so a case compares trees and not
// the texts that were loaded; an XmlError from the load is not caught here and fails the test.
std::string JsonShape(const std::string &json)
{
    XmlDocument document;
    document.LoadFromJson(json);
    return Shape(document.DocumentElement());
}

// Same as JsonShape for the XML form, so both sides of a case go through the same Shape.
std::string XmlShape(const std::string &xml)
{
    XmlDocument document;
    document.LoadFromText(xml);
    return Shape(document.DocumentElement());
}

// What loading the JSON raised, or "loaded".
std::string FailureOf(XmlDocument &document, const std::string &json)
{
    // Only XmlError is turned into its message; any other exception leaves the helper and fails
    // the test.
    try {
        document.LoadFromJson(json);
        return "loaded";
    } catch (const XmlError &error) {
        return error.what();
    }
}

// Builds the long refusal inputs, such as 200,000 copies of an object opening; with zero times the
// result is empty.
std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    // One allocation up front for inputs that reach a megabyte.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// An answer whose objects and arrays nest `depth` deep: the top object, the response, and arrays.
std::string NestedAnswer(std::size_t depth)
{
    // The top object and the response object are two of the levels, so depth minus two arrays are
    // opened and closed: NestedAnswer(4) gives {"r":{"a":[[]]}}. Callers pass kMaxJsonDepth or one
    // more, both well above two.
    return "{\"r\":{\"a\":" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}}";
}

// One comparison: the JSON and the XML must give the same Shape, and the label names the case in a
// failure.
struct ShapeCase
{
    const char *label;
    std::string json;
    std::string xml;
};

TEST(JsonDocumentTest, GivesTheTreeOfTheXmlOfTheSameShape)
{
    // Some mappings the cases fix: an empty array makes no element at all, null and "" both make
    // an empty element, an array inside an array makes an element of the member's name holding one
    // element per entry, and numbers keep the exact text they were written with.
    const ShapeCase cases[] = {
            {"members become elements in their order",
             R"({"tbk_response":{"total_results":"3","request_id":"x1"}})",
             "<tbk_response><total_results>3</total_results><request_id>x1</request_id>"
             "</tbk_response>"},
            {"an array repeats its member's element",
             R"({"r":{"list":{"row":[{"id":"1"},{"id":"2"}]},"after":"a"}})",
             "<r><list><row><id>1</id></row><row><id>2</id></row></list><after>a</after></r>"},
            {"an array of texts and an empty array",
             R"({"r":{"tag":["a","b"],"none":[],"last":"z"}})",
             "<r><tag>a</tag><tag>b</tag><last>z</last></r>"},
            {"an array in an array holds its own entries",
             R"({"r":{"m":[["a","b"],"c"]}})",
             "<r><m><m>a</m><m>b</m></m><m>c</m></r>"},
            {"numbers keep the text they were written with",
             R"({"r":{"p":12.50,"i":2000005867,"big":123456789012345678901234567890,)"
             R"("neg":-0.0,"e":1E+5,"z":0}})",
             "<r><p>12.50</p><i>2000005867</i><big>123456789012345678901234567890</big>"
             "<neg>-0.0</neg><e>1E+5</e><z>0</z></r>"},
            {"numbers before a closing brace and with whitespace around",
             "{\"r\":{\"a\": 7 ,\"b\":[ 1 , 2 ],\"c\":\n3\n}}",
             "<r><a>7</a><b>1</b><b>2</b><c>3</c></r>"},
            {"booleans and null",
             R"({"r":{"t":true,"f":false,"n":null,"s":""}})",
             "<r><t>true</t><f>false</f><n/><s/></r>"},
            {"escapes are decoded",
             R"({"r":{"s":"a\"b\\c\/d\n\u4e2d\ud83d\ude00","\u006b":"key"}})",
             "<r><s>a\"b\\c/d\n中\xF0\x9F\x98\x80</s><k>key</k></r>"},
            {"markup in a string is text",
             R"({"r":{"title":"<span class=H>红色</span>&amp;"}})",
             "<r><title>&lt;span class=H&gt;红色&lt;/span&gt;&amp;amp;</title></r>"},
            {"an empty object is an empty element", R"({"r":{"o":{}}})", "<r><o/></r>"},
            {"whitespace around the answer", " \n{\"r\":{}}\r\n\t", "<r/>"},
            {"a byte order mark before the answer, as before an XML one",
             "\xEF\xBB\xBF{\"r\":{\"a\":\"1\"}}",
             "<r><a>1</a></r>"},
            {"the top member may be a text", R"({"r":"only"})", "<r>only</r>"},
            {"an escaped backslash before u0001 is text",
             R"({"r":{"s":"\\u0001 \\b","t":"a\u0009\u00e9\ufffd\uD83D\uDE00"}})",
             "<r><s>\\u0001 \\b</s><t>a\t\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80</t></r>"},
            {"characters beside the forbidden ones, in and out of sixteen-byte blocks",
             "{\"r\":{\"s\":\"\xE4\xB8\xAD\xEF\xBC\x8C\xED\x9E\xA3\xEF\xBF\xBD"
             "\xEE\x80\x80\xF0\x9F\x98\x80\\t\\n abcdefghijklmnop\xEF\xBC\x8C\"}}",
             "<r><s>\xE4\xB8\xAD\xEF\xBC\x8C\xED\x9E\xA3\xEF\xBF\xBD\xEE\x80\x80\xF0\x9F\x98\x80"
             "\t\n abcdefghijklmnop\xEF\xBC\x8C</s></r>"},
    };
    for (const ShapeCase &c : cases) {
        // Tags any failure with the case's label, since every case runs inside one test.
        SCOPED_TRACE(c.label);
        // Both loads must succeed; an XmlError from either one stops the loop and fails the test.
        EXPECT_EQ(JsonShape(c.json), XmlShape(c.xml));
    }
}

// The detail is matched as a substring of the XmlError message, so only a telling part of each
// message is fixed.
struct RefusalCase
{
    const char *label;
    std::string json;
    std::string detail; // part of what the refusal says
};

TEST(JsonDocumentTest, RefusesWhatIsNotAJsonAnswer)
{
    // Most malformed input gives the general "not a JSON answer"; only specific checks have their
    // own words, such as the top member count, the top member being an array, data that follows
    // the answer, numbers, escaped characters and depth.
    const RefusalCase cases[] = {
            {"XML", "<?xml version=\"1.0\"?><r/>", "not a JSON answer"},
            {"nothing", "", "not a JSON answer"},
            {"cut short", R"({"r":{"a":"1")", "not a JSON answer"},
            {"an unclosed array", R"({"r":{"a":[1,2}})", "not a JSON answer"},
            {"a missing comma", R"({"r":{"a":1 "b":2}})", "not a JSON answer"},
            {"a trailing comma", R"({"r":{"a":1,}})", "not a JSON answer"},
            {"two top members", R"({"r":{},"s":{}})", "more than one member"},
            {"no top member", "{}", "no member"},
            {"a top array", R"([{"r":{}}])", "not a JSON answer"},
            {"a top member that is an array", R"({"r":[{"a":1}]})", "is an array"},
            {"a top text", R"("r")", "not a JSON answer"},
            {"text after the answer", R"({"r":{}} x)", "not a JSON answer"},
            {"a second answer after the first", R"({"r":{}}{"s":{}})", "follows"},
            {"a closing brace too many", R"({"r":{}}})", "follows"},
            {"a string followed by a colon in an array, braces crossed",
             R"({"r":{"l":[{"x":1},"p":{"c":"u"}}]}})",
             "not a JSON answer"},
            {"a string followed by a colon in an array",
             R"({"r":{"l":["p":"q"]}})",
             "not a JSON answer"},
            {"a number with a leading zero", R"({"r":{"a":012}})", "not a number"},
            {"a number without digits after the point", R"({"r":{"a":1.}})", "not a number"},
            {"a number with a plus sign", R"({"r":{"a":+1}})", "not a JSON answer"},
            {"a word that is not a literal", R"({"r":{"a":nul}})", "not a JSON answer"},
            {"a literal with letters after it", R"({"r":{"a":truex}})", "not a JSON answer"},
            {"single quotes", R"({'r':{}})", "not a JSON answer"},
            {"a comment", R"({"r":{}/* c */})", "improper structure"},
            {"invalid UTF-8 in a string", "{\"r\":{\"a\":\"\xC3\x28\"}}", "not a JSON answer"},
            {"invalid UTF-8 in a name", "{\"r\":{\"\xFF\":\"a\"}}", "not a JSON answer"},
            {"an escaped NUL", R"({"r":{"a":"x\u0000y"}})", "a string"},
            {"an escaped control character", R"({"r":{"a":"\u0001"}})", "a string"},
            {"an escaped NUL in a name", R"({"r":{"a\u0000":"x"}})", "a string"},
            {"a raw control character", "{\"r\":{\"a\":\"\x01\"}}", "not a JSON answer"},
            {"a lone surrogate", R"({"r":{"a":"\ud800"}})", "not a JSON answer"},
            {"a character XML does not allow", R"({"r":{"a":"\uffff"}})", "a string"},
            {"U+FFFE inside a sixteen-byte block of Chinese",
             "{\"r\":{\"a\":\"" + Repeated("\xE4\xB8\xAD", 4) + "\\ufffeabcdefghijklmnopq\"}}",
             "a string"},
            {"a control character at the end of a sixteen-byte block",
             R"({"r":{"a":"abcdefghijklmno\u001fpqrstuvwxyz0123"}})",
             "a string"},
            {"a lone low surrogate", R"({"r":{"a":"x\udc00"}})", "not a JSON answer"},
            {"a high surrogate before another high one",
             R"({"r":{"a":"\ud800\ud800"}})",
             "not a JSON answer"},
            {"a backspace escape", R"({"r":{"a":"x\by"}})", "a string"},
            {"a form feed escape", R"({"r":{"a":"x\f"}})", "a string"},
            {"U+FFFF as its bytes", "{\"r\":{\"a\":\"x\xEF\xBF\xBF\"}}", "a string"},
            {"too deep", NestedAnswer(kMaxJsonDepth + 1), "deeper than 64"},
            {"a megabyte of open arrays",
             "{\"r\":{\"a\":" + std::string(1'000'000, '[') + "}}",
             "deeper than 64"},
            {"a megabyte of open objects",
             "{\"r\":" + Repeated("{\"a\":", 200'000),
             "not a JSON answer"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.label);
        XmlDocument document;
        // Starting from a loaded document means IsLoaded() being false afterwards shows that a
        // failed load drops the earlier tree instead of leaving it in place.
        document.LoadFromJson(R"({"earlier":{}})");
        const std::string failure = FailureOf(document, c.json);
        // Prints the whole message when the expected piece is missing.
        EXPECT_NE(failure.find(c.detail), std::string::npos) << failure;
        EXPECT_FALSE(document.IsLoaded()) << "the earlier document is gone too";
    }
}

TEST(JsonDocumentTest, NestingUpToTheBoundLoads)
{
    XmlDocument document;
    // The bound is inclusive: exactly kMaxJsonDepth levels load, and one more is refused. The same
    // document is used for both, so a refusal right after a successful load is checked too.
    EXPECT_EQ(FailureOf(document, NestedAnswer(kMaxJsonDepth)), "loaded");
    EXPECT_NE(FailureOf(document, NestedAnswer(kMaxJsonDepth + 1)), "loaded");
}

struct PathCase
{
    const char *path;
    // Compared with the text of the node at the path; nullptr means FindPath must find nothing.
    const char *found; // the text there, or nullptr when nothing is there
};

TEST(JsonDocumentTest, PathsFollowNamesStepByStep)
{
    // row is an array of two objects, so it becomes two row elements and a path through it reaches
    // the first one: info/url gives u1, not u2. The number 1 under id is read as the text "1".
    const std::string answer =
            R"({"r":{"data":{"list":{"row":[{"info":{"url":"u1","id":1}},{"info":{"url":"u2"}}]}},)"
            R"("title":"t"}})";
    // A step that does not exist, a step below a node that has only text, and an empty step
    // between two slashes all find nothing.
    const PathCase cases[] = {
            {"title", "t"},
            {"data/list/row/info/url", "u1"},
            {"data/list/row/info/id", "1"},
            {"data/list/row/info/missing", nullptr},
            {"data/missing/row", nullptr},
            {"title/below", nullptr},
            {"data//list", nullptr},
    };
    XmlDocument document;
    document.LoadFromJson(answer);
    const XmlNode root = document.DocumentElement();
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.path);
        // FindPath gives an optional node; ChildByPath, checked below, gives a node whose text is
        // empty when nothing is at the path.
        const auto found = root.FindPath(c.path);
        // ASSERT stops this case before found is dereferenced when it is unexpectedly empty.
        ASSERT_EQ(found.has_value(), c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(found->Text(), c.found);
        }
        EXPECT_EQ(root.ChildByPath(c.path).Text(), c.found ? c.found : "");
    }
    // Asked again after ChildByPath followed this missing path, so it shows that ChildByPath did
    // not add the missing steps to the tree.
    EXPECT_FALSE(root.FindPath("data/missing/row")) << "reading made no missing step";
}

} // namespace

} // namespace velmora
