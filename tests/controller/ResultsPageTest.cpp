#include "common/CompilerWarnings.h"
#include "controller/ResultsPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora {

namespace {

// The page's fixed texts, written out here on their own so that a change to the program's
// constants shows.
const std::string kHead =
        "<style>.mydiv {float: left;height: 280px;\ttext-align: center;margin-left: 5px; "
        "margin-right: 5px;\tborder: 1px none #000033;\tfont-size: 12px;\twidth: 155px;}a "
        "{\tfont-size: 12px;\tcolor: #0099FF;\ttext-decoration: none;\tline-height: 14px;\t} "
        "a:hover{\tcolor: #FC6103;\ttext-decoration: underline;} a img {\theight: 155px;\twidth: "
        "155px;\tborder: 1px solid #CCCCCC;\tmargin-top: 5px; margin-bottom: "
        "5px}.yuan{\tfont-size: 16px;\tfont-weight: bold;\tcolor: #FF3300;\tfont-family: Arial, "
        "Helvetica, sans-serif;\tline-height: 20px}</style> <body bgcolor=\"#FaFFF5\" leftMargin=0 "
        " topMargin=10 scroll=auto style=\"width:100%; border-width=0;\"><div align=\"center\">";
const std::string kPager = "<P></P><DIV align=\"center\"><a href=\"http://back/\">上一页</a>"
                           "&nbsp;&nbsp;&nbsp;<a href=\"http://next/\">下一页</a></DIV>";
const std::string kTail = "</div></body>";

std::size_t CountOf(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// GCC 12 at -O3 takes these std::string assignments for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

Info Row(std::string title)
{
    Info row;
    row.pic_url = "http://img.example/p";
    row.price = "9.90";
    row.title = std::move(title);
    row.click_url = "http://click.example/t";
    row.nick = "n";
    return row;
}

VELMORA_GCC_RESTORE

// The page shown while a search runs.
TEST(ResultsPageTest, TheEmptyPageIsTheStyleSheetAndAnEmptyBody)
{
    EXPECT_EQ(EmptyResultsPage(), kHead + kTail);
}

TEST(ResultsPageTest, KnownRowsGiveTheWholePageWithEveryServiceValueEscaped)
{
    PInfo rows(121);
    rows[0] = {"http://img.example/a.jpg",
               "12.50",
               "红色连衣裙",
               "http://s.click.example/t?e=1&u=2",
               "abc",
               "浙江杭州",
               "http://rank.example/newrank/b_red_1.gif"};
    rows[1] = {"http://img.example/x\" onload=\"alert(1)",
               "<i>1</i>",
               "\"><img src=x onerror=alert(1)><script>alert(2)</script>",
               "http://s.click.example/t?q='x'",
               "A b&c",
               "<b>上海</b>",
               ""};
    rows[3] = Row("after the end"); // row 2 has no title: the page ends before it

    const std::string expected = kHead
            // row 0
            + "<div class=\"mydiv\"> <a href=\"http://s.click.example/t?e=1&amp;u=2\" "
              "title=\"红色连衣裙\" target=\"_blank\"><img "
              "src=\"http://img.example/a.jpg_160x160.jpg\"></a>"
              "<br><a href=\"http://s.click.example/t?e=1&amp;u=2\" title=\"红色连衣裙\" "
              "target=\"_blank\">红色连衣裙</a>"
              "<br>价格：<span class=\"yuan\">12.50</span> 元"
              "<br>卖家：<a href=\"http://velmora-seller/?nick=%61%62%63\">abc</a>"
              "<br>所在地：浙江杭州"
              "<br><img src=\"http://rank.example/newrank/b_red_1.gif\"></div>"
            // row 1
            + "<div class=\"mydiv\"> <a href=\"http://s.click.example/t?q=&#39;x&#39;\" "
              "title=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;&lt;script&gt;alert(2)&lt;/"
              "script&gt;\" target=\"_blank\"><img src=\"http://img.example/x&quot; "
              "onload=&quot;alert(1)_160x160.jpg\"></a>"
              "<br><a href=\"http://s.click.example/t?q=&#39;x&#39;\" title=\"&quot;&gt;&lt;img "
              "src=x onerror=alert(1)&gt;&lt;script&gt;alert(2)&lt;/script&gt;\" "
              "target=\"_blank\">&quot;&gt;&lt;img src=x "
              "onerror=alert(1)&gt;&lt;script&gt;alert(2)&lt;/script&gt;</a>"
              "<br>价格：<span class=\"yuan\">&lt;i&gt;1&lt;/i&gt;</span> 元"
              "<br>卖家：<a href=\"http://velmora-seller/?nick=%41%20%62%26%63\">A b&amp;c</a>"
              "<br>所在地：&lt;b&gt;上海&lt;/b&gt;"
              "<br><img src=\"\"></div>"
            + kPager + kTail;
    EXPECT_EQ(BuildResultsPage(rows), expected);
}

TEST(ResultsPageTest, AtMostFortyBlocksAndThePagerAlways)
{
    struct Case
    {
        const char *name;
        std::size_t filledRows;
        std::size_t blocks;
    };

    for (const Case &c : {Case{"no items", 0, 0},
                          Case{"one item", 1, 1},
                          Case{"forty items", 40, 40},
                          Case{"forty-five items", 45, 40}}) {
        SCOPED_TRACE(c.name);
        PInfo rows(121);
        for (std::size_t i = 0; i < c.filledRows; ++i) {
            rows[i] = Row("item " + std::to_string(i));
        }
        const std::string page = BuildResultsPage(rows);
        EXPECT_EQ(CountOf(page, "<div class=\"mydiv\">"), c.blocks);
        EXPECT_EQ(CountOf(page, kPager), 1u);
        EXPECT_TRUE(page.starts_with(kHead));
        EXPECT_TRUE(page.ends_with(kPager + kTail));
    }
    EXPECT_EQ(BuildResultsPage({}), kHead + kPager + kTail);
}

TEST(ResultsPageTest, AnAddressThatIsNoWebAddressOrEmptyBecomesTheBlankPage)
{
    for (const char *address : {"javascript:alert(1)",
                                "JavaScript:alert(1)",
                                " javascript:alert(1)",
                                "\tjavascript:alert(1)",
                                "vbscript:msgbox(1)",
                                "data:text/html,<script>alert(1)</script>",
                                "file:///etc/passwd",
                                "//evil.example/x",
                                "http:/x"}) {
        SCOPED_TRACE(address);
        Info row = Row("t");
        row.click_url = address;
        row.pic_url = address;
        row.credit_pic_url = address;
        const std::string block = BuildItemBlock(row);
        EXPECT_EQ(CountOf(block, "href=\"about:blank\""), 2u);
        EXPECT_EQ(CountOf(block, "<img src=\"about:blank\"></a>"), 1u) << "a plain blank picture";
        EXPECT_EQ(CountOf(block, "<img src=\"about:blank\"></div>"), 1u) << "a blank badge";
        EXPECT_EQ(block.find("_160x160.jpg"), std::string::npos);
        EXPECT_EQ(block.find("script:"), std::string::npos);
        EXPECT_EQ(block.find("file:"), std::string::npos);
    }

    // An empty link or picture address would resolve to the page's own base address; an empty
    // badge stays empty and shows nothing.
    Info row = Row("t");
    row.click_url.clear();
    row.pic_url.clear();
    row.credit_pic_url.clear();
    const std::string block = BuildItemBlock(row);
    EXPECT_EQ(CountOf(block, "href=\"about:blank\""), 2u);
    EXPECT_EQ(CountOf(block, "<img src=\"about:blank\"></a>"), 1u);
    EXPECT_EQ(CountOf(block, "<img src=\"\"></div>"), 1u);
    EXPECT_EQ(block.find("_160x160.jpg"), std::string::npos);

    EXPECT_EQ(AddressValue("HTTPS://Shop.Example/a?b=1&c=2"), "HTTPS://Shop.Example/a?b=1&amp;c=2");
    EXPECT_EQ(AddressValue("http://x/\"onmouseover=\"alert(1)"),
              "http://x/&quot;onmouseover=&quot;alert(1)");
}

TEST(ResultsPageTest, ShortenedCutsAtACharactersEndAndMarksTheCut)
{
    struct Case
    {
        const char *label;
        std::string text;
        std::size_t bound;
        std::string expected;
    };

    const Case cases[] = {
            {"shorter", "abc", 5, "abc"},
            {"exactly the bound", "abcde", 5, "abcde"},
            {"one over", "abcdef", 5, "abcd…"},
            {"Chinese", "连衣裙红色长款", 5, "连衣裙红…"},
            {"mixed", "a连b衣c裙", 4, "a连b…"},
            {"empty", "", 3, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Shortened(c.text, c.bound), c.expected) << c.label;
    }
}

// One field of a hostile answer, a megabyte of characters that escaping makes six times longer,
// puts only its bounded part on the page.
TEST(ResultsPageTest, NoFieldPutsMoreThanItsBoundOnThePage)
{
    const std::string huge(1 << 20, '"');
    const std::string longAddress = "http://img.example/" + std::string(kMaxAddressBytes, 'a');
    const std::size_t ordinary = BuildItemBlock(Row("title")).size();

    struct Case
    {
        const char *label;
        std::function<void(Info &)> fill;
        std::size_t bound; // of the characters the field shows
    };

    const Case cases[] = {
            {"title", [&](Info &row) { row.title = huge; }, kMaxTitleCharacters},
            {"nick", [&](Info &row) { row.nick = huge; }, kMaxNickCharacters},
            {"location", [&](Info &row) { row.location = huge; }, kMaxLocationCharacters},
            {"price", [&](Info &row) { row.price = huge; }, kMaxPriceCharacters},
            {"picture", [&](Info &row) { row.pic_url = longAddress; }, 0},
            {"link", [&](Info &row) { row.click_url = longAddress; }, 0},
            {"badge", [&](Info &row) { row.credit_pic_url = longAddress; }, 0},
    };
    for (const Case &c : cases) {
        Info row = Row("title");
        c.fill(row);
        const std::string block = BuildItemBlock(row);
        // A title shows three times, a nick twice (once percent-encoded in its link): each
        // character at most 9 bytes on the page. An address too long shows as about:blank.
        EXPECT_LE(block.size(), ordinary + 3 * 9 * c.bound + kBlankAddress.size()) << c.label;
        EXPECT_EQ(block.find(longAddress), std::string::npos) << c.label;
    }
}

TEST(ResultsPageTest, EscapesTheFiveSpecialCharacters)
{
    EXPECT_EQ(HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    EXPECT_EQ(HtmlEscape("价格 100%"), "价格 100%");
    EXPECT_EQ(HtmlEscape(""), "");
}

} // namespace

} // namespace velmora
