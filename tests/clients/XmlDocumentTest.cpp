// The document operations the clients and the configuration reader rely on.

#include "clients/HttpClient.h"
#include "clients/LoadWatch.h"
#include "clients/XmlDocument.h"
#include "tests/support/Reencode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora {

namespace {

// Loads the text into the caller's document, which stays in scope while the returned root element
// is used.
XmlNode Load(XmlDocument &document, const std::string &text)
{
    document.LoadFromText(text);
    return document.DocumentElement();
}

// An answer of `size` bytes or a few less: <r><t>x</t> and copies of `piece`, then </r>.
std::string AnswerOf(std::string_view piece, std::size_t size)
{
    // For piece "<!---->" (7 bytes) and size 100, the loop starts at 11 bytes and adds a piece
    // while the total plus the 4 bytes of "</r>" stays within 100. Twelve pieces make 95, and a
    // 13th would need 106, so the answer is 99 bytes.
    std::string answer = "<r><t>x</t>";
    answer.reserve(size);
    while (answer.size() + piece.size() + 4 <= size) {
        answer += piece;
    }
    return answer + "</r>";
}

// Answers built at the client's default body limit, the largest a transfer may bring.
const std::size_t kLargestAnswer = HttpClient::kDefaultMaxBodyBytes;

TEST(XmlDocumentTest, ChildByNameOfAMissingElementReadsEmptyAndFindReturnsNothing)
{
    XmlDocument document;
    const XmlNode root = Load(document, "<r><a>1</a></r>");

    // FindChild reports absence as an empty optional. ChildByName gives an element whose text is
    // empty and that can be chained further without failing.
    EXPECT_FALSE(root.FindChild("b").has_value());
    EXPECT_EQ(root.ChildByName("b").Text(), "");
    EXPECT_EQ(root.ChildByName("b").ChildByName("c").Text(), "");
    EXPECT_EQ(root.ChildByName("a").Text(), "1");
    ASSERT_TRUE(root.FindChild("a").has_value());
    EXPECT_EQ(root.FindChild("a")->Name(), "a");
}

TEST(XmlDocumentTest, TextOfAnElementHoldingElementsFails)
{
    XmlDocument document;
    const XmlNode root =
            Load(document, "<r><a><b>1</b></a><m>x<i/>y</m><e></e><c><![CDATA[<b>]]></c></r>");

    // Text fails on an element holding elements and on mixed content. An empty element reads as
    // "", and a CDATA section yields its characters as text, not as markup.
    EXPECT_THROW(root.ChildByName("a").Text(), XmlError);
    EXPECT_THROW(root.ChildByName("m").Text(), XmlError);
    EXPECT_THROW(root.Text(), XmlError);
    EXPECT_EQ(root.ChildByName("e").Text(), "");
    EXPECT_EQ(root.ChildByName("c").Text(), "<b>");
}

TEST(XmlDocumentTest, PrettyPrintedAnswerReadsLikeACompactOne)
{
    XmlDocument compact;
    XmlDocument padded;
    const XmlNode a = Load(compact, "<r><list><i><t>red dress</t></i><i><t>x</t></i></list></r>");
    const XmlNode b =
            Load(padded,
                 "<?xml version=\"1.0\"?>\n<r>\n  <list list=\"true\">\n    <i>\n      <t>\n"
                 "        red dress\n      </t>\n    </i>\n    <!-- note -->\n"
                 "    <i><t>x</t></i>\n  </list>\n</r>\n<!--trailing comment-->\n");

    // Both roots must read the same. The declaration, comments, the attribute and the indentation
    // add no child, and the text of <t> comes out as "red dress" in both, without the surrounding
    // newlines and spaces.
    for (const XmlNode &root : {a, b}) {
        const XmlNode list = root.ChildByName("list");
        ASSERT_EQ(list.ChildCount(), 2u);
        EXPECT_EQ(list.Child(0).ChildByName("t").Text(), "red dress");
        EXPECT_EQ(list.Child(1).ChildByName("t").Text(), "x");
        // An index past the last child throws rather than giving an empty node.
        EXPECT_THROW(list.Child(2), XmlError);
    }
}

// Comments and processing instructions are no nodes, so the text around them reads as one.
TEST(XmlDocumentTest, ACommentOrInstructionInsideATextDoesNotSplitIt)
{
    struct Case
    {
        const char *label;
        std::string element;
        std::string expected;
    };

    // In the third row the blanks at either end are trimmed, while the ones beside the comments
    // stay, giving "red  dress" with two spaces.
    const Case cases[] = {
            {"comment", "<t>a<!--x-->b</t>", "ab"},
            {"instruction", "<t>a<?pi x?>b</t>", "ab"},
            {"several, with blanks between",
             "<t> red <!--a--> <?b?><!--c-->dress </t>",
             "red  dress"},
            {"comment only", "<t><!--x--></t>", ""},
            {"after a comment", "<t><!--x-->b</t>", "b"},
    };
    for (const auto &c : cases) {
        XmlDocument document;
        const XmlNode root = Load(document, "<r>" + c.element + "<u>1</u></r>");
        const XmlNode text = root.ChildByName("t");
        EXPECT_EQ(text.Text(), c.expected) << c.label;
        // At most one child: the text pieces around comments join into one text node, or none when
        // only a comment was there.
        EXPECT_LE(text.ChildCount(), 1u) << c.label;
        // The <u> sibling checks that the comments add no children to the root either.
        EXPECT_EQ(root.ChildCount(), 2u) << c.label;
    }
    XmlDocument document;
    // Joining stops at elements: an element among the pieces still makes Text fail.
    EXPECT_THROW(Load(document, "<r><t>a<!--x--><i/>b</t></r>").ChildByName("t").Text(), XmlError)
            << "an element inside the text still fails";
}

TEST(XmlDocumentTest, WhitespaceAloneInAnElementIsNoNode)
{
    XmlDocument document;
    const XmlNode root =
            Load(document, "<r><list list=\"true\">\n  \t\r\n  </list><leaf> </leaf></r>");

    // Whitespace-only content, tabs and CR LF included, makes no text child, so a list element can
    // be empty across lines.
    EXPECT_EQ(root.ChildByName("list").ChildCount(), 0u) << "an empty list across lines";
    EXPECT_EQ(root.ChildByName("leaf").ChildCount(), 0u);
    EXPECT_EQ(root.ChildByName("leaf").Text(), "") << "a blank leaf reads as the empty text";
}

TEST(XmlDocumentTest, TheEncodingDeclarationDecidesDecoding)
{
    // The GBK and GB2312 rows use a text without the euro sign; the other rows use this full body.
    const std::string body = "<r><t>连衣裙 €</t></r>";

    struct Case
    {
        const char *label;
        std::string bytes;
        std::string expected;
    };

    const std::string bomLe = "\xFF\xFE";
    const std::string bomBe = "\xFE\xFF";
    // Decoding follows the byte-order mark or the declaration, and with neither the bytes read as
    // UTF-8. The last row carries no mark and must still be read as UTF-16.
    const Case cases[] = {
            {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, "连衣裙 €"},
            {"utf-8 with bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + body, "连衣裙 €"},
            {"no declaration", body, "连衣裙 €"},
            {"gbk",
             Reencode("<?xml version=\"1.0\" encoding=\"GBK\"?><r><t>连衣裙</t></r>", "GBK"),
             "连衣裙"},
            {"gb2312",
             Reencode("<?xml version=\"1.0\" encoding=\"GB2312\"?><r><t>连衣裙</t></r>", "GB2312"),
             "连衣裙"},
            {"gb18030",
             Reencode("<?xml version=\"1.0\" encoding=\"GB18030\"?>" + body, "GB18030"),
             "连衣裙 €"},
            {"utf-16le with bom",
             bomLe + Reencode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16LE"),
             "连衣裙 €"},
            {"utf-16be with bom",
             bomBe + Reencode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16BE"),
             "连衣裙 €"},
            {"utf-16le without bom",
             Reencode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16LE"),
             "连衣裙 €"},
    };
    for (const auto &c : cases) {
        XmlDocument document;
        // Each row uses a new document so no state from an earlier load can hide a failure.
        ASSERT_NO_THROW(document.LoadFromText(c.bytes)) << c.label;
        EXPECT_EQ(document.DocumentElement().ChildByName("t").Text(), c.expected) << c.label;
    }
}

TEST(XmlDocumentTest, RefusesTextThatIsNotWellFormed)
{
    // The refused texts include empty or unterminated ones, more than one root or text outside it,
    // undefined entities and a bare "&", references to characters XML does not allow, control
    // bytes, malformed UTF-8, an unknown encoding name, and bytes invalid in the declared
    // encoding.
    const std::string texts[] = {
            "",
            "not xml",
            "<r><a></r>",
            "<r>",
            "<r/><s/>",
            "<r/>text after the element",
            "text before<r/>",
            "<r>&undefined;</r>",
            "<r>a & b</r>",
            "<r a=\"&x;\"/>",
            "<r><t>x</t>&x;</r>",
            "<r><a>x</a><b>y</b><c>z</c><d>w</d><e>v</e>&x;</r>",
            "<r>&#0;</r>",
            "<r>&#xD800;</r>",
            "<r>&#4294967337;</r>", // wraps around to U+0029 in 32 bits
            "<r>&#x100000041;</r>", // to U+0041
            "<r>&#x110000;</r>",
            "<r>\x01</r>",
            "<r>\xC3(</r>",
            "<r>\xE8\xBF</r>",
            "<r>\xC0\xAF</r>",
            "<r>\xE0\x80\xAF</r>",
            "<r>\xED\xA0\x80</r>",
            "<r>\xEF\xBF\xBE</r>",
            "<r>a long run of text, then \x01</r>",
            "<r>连衣裙连衣裙\xED\xBF\xBF连衣裙</r>",
            "<r>连衣裙连衣裙连衣裙\xE8\xBF</r>",
            "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><r/>",
            "<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xFF\xFF</r>",
    };
    for (const std::string &text : texts) {
        XmlDocument document;
        EXPECT_THROW(document.LoadFromText(text), XmlError) << text;
        // A failed load leaves the document unloaded with no partial tree, so DocumentElement must
        // fail as well.
        EXPECT_FALSE(document.IsLoaded()) << text;
        EXPECT_THROW(document.DocumentElement(), XmlError) << text;
    }
}

TEST(XmlDocumentTest, ReferencesOutsideTextAreNotChecked)
{
    XmlDocument document;
    const XmlNode root =
            Load(document,
                 "<?xml version=\"1.0\"?><!-- a & b --><?pi & ?><r><c><![CDATA[x & y]]>"
                 "</c><t>&amp;&lt;&gt;&quot;&apos;&#x4E2D;&#25991;</t></r>");
    // References are checked only in content. The "&" inside the comment, the instruction and the
    // CDATA section is not read as a reference, while the predefined and numeric references in <t>
    // expand to their characters.
    EXPECT_EQ(root.ChildByName("c").Text(), "x & y");
    EXPECT_EQ(root.ChildByName("t").Text(), "&<>\"'中文");
}

// What a load gives: the text of <t>, or the failure.
std::string OutcomeOf(const std::string &text)
{
    // Folds success and failure into one string so a table row can expect either. An error is
    // compared by its whole what() text, so the rows pin the exact messages.
    XmlDocument document;
    try {
        document.LoadFromText(text);
        return "<t> reads \"" + document.DocumentElement().ChildByName("t").Text() + "\"";
    } catch (const XmlError &error) {
        return error.what();
    }
}

// The check of references goes on after a document type declaration exactly where the parser
// does, so the content after it reads as it would without the declaration: refused for what the
// check refuses, the same text otherwise. Whatever the declaration's comments, instructions and
// literals hold must not make the check skip any content.
TEST(XmlDocumentTest, ADocumentTypeDeclarationChangesNothingOfTheContentsCheck)
{
    struct Case
    {
        const char *label;
        std::string declaration;
        std::string content;
        std::string expected;
    };

    // The two failure messages the rows expect, matched in full through OutcomeOf.
    const std::string undefined = "an undefined entity reference";
    // An undefined entity comes before a reference to NUL, and the rows using it expect the
    // undefined-entity message, the one for the reference met first.
    const std::string bogus = "<r><t>a&bogus;b&#0;c</t></r>";
    // The subset-entity row shows that an entity declared in the internal subset is still refused
    // as undefined, just as it is without the declaration.
    const Case cases[] = {
            {"a quote in a comment", "<!DOCTYPE r [<!-- ' -->]>", bogus, undefined},
            {"a double quote in a comment", "<!DOCTYPE r [<!-- \" -->]>", bogus, undefined},
            {"a quote in an instruction", "<!DOCTYPE r [<?pi ' ?>]>", bogus, undefined},
            {"a bracket in a comment", "<!DOCTYPE r [<!-- [ -->]>", bogus, undefined},
            {"a quote in an ignored section", "<!DOCTYPE r [<![IGNORE[ ' ]]>]>", bogus, undefined},
            {"a \">\" that ends the declaration inside the brackets",
             "<!DOCTYPE r [ >",
             " <r><t>&bogus;]</t></r>",
             undefined},
            {"an entity declared in the subset",
             "<!DOCTYPE r [<!ENTITY e \"x\">]>",
             "<r><t>&e;</t></r>",
             undefined},
            {"a quote inside a literal of the other kind",
             "<!DOCTYPE r [<!ENTITY e \"it's\">]>",
             bogus,
             undefined},
            {"a character reference to NUL",
             "<!DOCTYPE r>",
             "<r><t>a&#0;</t></r>",
             "a character reference to a character XML does not allow"},
            {"a well-formed internal subset",
             "<!DOCTYPE r [<!ELEMENT r (t)><!ELEMENT t (#PCDATA)>"
             "<!ATTLIST t a CDATA \"x>y]\"><!ENTITY e ']>'><!ENTITY % p \"'\">"
             "<!-- it's a ]> comment --><?pi it's ]> ?>]>",
             "<r><t>a&amp;b</t></r>",
             "<t> reads \"a&b\""},
            {"an external identifier",
             "<!DOCTYPE r PUBLIC \"-//V//x'y//EN\" 'r.dtd'>",
             "<r><t>&lt;ok&gt;</t></r>",
             "<t> reads \"<ok>\""},
            {"blanks around the brackets",
             "<!DOCTYPE r [ ] >",
             "<r><t>ok</t></r>",
             "<t> reads \"ok\""},
            {"after a declaration, with a text split by a comment",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e \"'\">\n]>\n",
             "<r><t>a<!-- ' -->b</t></r>",
             "<t> reads \"ab\""},
    };
    for (const Case &c : cases) {
        // The second check ties each expected outcome to how the content alone reads.
        EXPECT_EQ(OutcomeOf(c.declaration + c.content), c.expected) << c.label;
        EXPECT_EQ(OutcomeOf(c.content), c.expected) << c.label << ", without the declaration";
    }
}

// The parser takes everything between an attribute's quotes for its value, whatever markup it
// looks like, so the check must not skip what follows such a value as a comment, an instruction
// or a CDATA section. XML forbids "<" in a value anyway; quotes in text delimit nothing.
TEST(XmlDocumentTest, AttributeValuesAreReadAsTheParserReadsThem)
{
    struct Case
    {
        const char *label;
        std::string text;
        std::string expected;
    };

    const std::string inValue = "a \"<\" inside an attribute value";
    // The first three rows open something that looks like markup inside one value and close it in
    // a later value. A check that took the opening as a comment, an instruction or a CDATA start
    // would skip the &bogus; between them. The expected message shows the "<" in the value is
    // refused instead.
    const Case cases[] = {
            {"a comment's start", "<r a=\"<!--\"><t>&bogus;</t><u b=\"-->\"/></r>", inValue},
            {"an instruction's start", "<r a='<?'><t>&bogus;</t><u b='?>'/></r>", inValue},
            {"a CDATA section's start",
             "<r a=\"<![CDATA[\"><t>&bogus;</t><u b=\"]]>\"/></r>",
             inValue},
            {"a lone \"<\"", "<r><t a=\"1 < 2\">x</t></r>", inValue},
            {"an undefined entity",
             "<r><t a=\"&bogus;\">x</t></r>",
             "an undefined entity reference"},
            {"a reference to NUL",
             "<r><t a='&#0;'>x</t></r>",
             "a character reference to a character XML does not allow"},
            {"quotes and \">\" inside values",
             "<r a=\"x > y\" b='\"&amp;\"' c=\"it's\"><t  d = 'e' >a&lt;b</t ></r>",
             "<t> reads \"a<b\""},
            {"quotes in text", "<r><t>it's \"x\" &amp; y</t></r>", "<t> reads \"it's \"x\" & y\""},
            {"a value before a comment", "<r><t a=\"'\">a<!-- \" -->b</t></r>", "<t> reads \"ab\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OutcomeOf(c.text), c.expected) << c.label;
    }
}

TEST(XmlDocumentTest, ExpandsNoExternalEntity)
{
    XmlDocument document;
    // Two external entities, one with a file URL and one with a loopback URL, plus <c> to show the
    // rest of the document still reads.
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM "
                             "\"file:///etc/hostname\"><!ENTITY y SYSTEM \"http://127.0.0.1:1/\">]>"
                             "<r><a>&x;</a><b>&y;</b><c>ok</c></r>";
    try {
        const XmlNode root = Load(document, text);
        // For each external reference, either Text fails or it reads empty; any fetched content
        // would show as a non-empty value.
        for (const char *name : {"a", "b"}) {
            std::string value;
            try {
                value = root.ChildByName(name).Text();
            } catch (const XmlError &) {
                // An unexpanded reference is not a text: that is fine too.
            }
            EXPECT_EQ(value, "") << name;
        }
        EXPECT_EQ(root.ChildByName("c").Text(), "ok");
    } catch (const XmlError &) {
        SUCCEED() << "refusing the whole document is also safe";
    }
}

// `count` copies of the piece.
std::string Repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    // Reserving first lets the long cases fill the text without growing it step by step.
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Answers as large as a transfer may bring, made of what the checks pass over or look into. The
// work of the load must grow with the answer's length: a check that searched the rest of the text
// again after each piece would do hundreds of thousands of times more work on these (and take
// minutes), and the limit ends it at the first piece of work past it.
TEST(XmlDocumentTest, TheWorkOfALoadGrowsInProportionToTheAnswer)
{
    // The watch allows 8 units of work per byte of answer, so a load whose work grows faster than
    // the answer's length runs past the limit on the largest cases.
    constexpr std::size_t kWorkPerByte = 8;

    struct Case
    {
        const char *label;
        std::string answer;
        std::string expectedText; // of <t>
    };

    // The first answer is 400,000 empty comments of 7 bytes each, about 2,800,000 bytes. The next
    // four fill the default body limit. The reference case expands 1,600,000 "&amp;" (8,000,000
    // bytes) into as many "&", and the split case joins 900,000 "ab" pieces across comments.
    const Case cases[] = {
            {"400,000 empty comments", AnswerOf("<!---->", 400'000 * 7), "x"},
            {"an 8 MB answer of empty comments", AnswerOf("<!---->", kLargestAnswer), "x"},
            {"processing instructions", AnswerOf("<?p?>", kLargestAnswer), "x"},
            {"CDATA sections", AnswerOf("<![CDATA[]]>", kLargestAnswer), "x"},
            {"a mix, with references in attributes",
             AnswerOf("<!--c--><?p x?><![CDATA[d]]><e a=\"&amp;&#x4E2D;\"/>", kLargestAnswer),
             "x"},
            {"a long text of references",
             "<r><t>" + Repeated("&amp;", 1'600'000) + "</t></r>",
             std::string(1'600'000, '&')},
            {"a long text split by comments",
             "<r><t>" + Repeated("ab<!---->", 900'000) + "</t></r>",
             Repeated("ab", 900'000)},
    };
    for (const Case &c : cases) {
        XmlDocument document;
        LoadWatch watch({}, kWorkPerByte * c.answer.size());
        ASSERT_NO_THROW(document.LoadFromText(c.answer, watch)) << c.label;
        // At least one unit of work per byte; a check that passed over parts of the answer unseen
        // would report less.
        EXPECT_GE(watch.Done(), c.answer.size()) << c.label << ": every byte is looked at";
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes of text.
        EXPECT_TRUE(document.DocumentElement().ChildByName("t").Text() == c.expectedText)
                << c.label;
    }
}

TEST(XmlDocumentTest, LoadingAgainReplacesTheDocument)
{
    XmlDocument document;
    // A second load into the same document drops the first tree, so the new root has none of the
    // old children.
    Load(document, "<first><a>1</a></first>");
    const XmlNode root = Load(document, "<second/>");
    EXPECT_EQ(root.Name(), "second");
    EXPECT_EQ(root.ChildCount(), 0u);
    // Clear returns the document to the unloaded state.
    document.Clear();
    EXPECT_FALSE(document.IsLoaded());
}

} // namespace

} // namespace velmora
