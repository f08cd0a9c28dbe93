#include "common/CompilerWarnings.h"
#include "controller/LinkDecision.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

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

    // A web address shows escaped, in either case of its scheme, wherever the block has one.
    for (const auto &[address, shown] :
         {std::pair<std::string, std::string>{"HTTPS://Shop.Example/a?b=1&c=2",
                                              "HTTPS://Shop.Example/a?b=1&amp;c=2"},
          {"http://x/\"onmouseover=\"alert(1)", "http://x/&quot;onmouseover=&quot;alert(1)"}}) {
        SCOPED_TRACE(address);
        Info web = Row("t");
        web.click_url = address;
        web.pic_url = address;
        web.credit_pic_url = address;
        const std::string shownBlock = BuildItemBlock(web);
        EXPECT_EQ(CountOf(shownBlock, "href=\"" + shown + "\""), 2u);
        EXPECT_EQ(CountOf(shownBlock, "<img src=\"" + shown + "_160x160.jpg\"></a>"), 1u);
        EXPECT_EQ(CountOf(shownBlock, "<img src=\"" + shown + "\"></div>"), 1u);
    }
}

// Where an address of the row shows in its block, and what the block holds there when the
// address is no address of the page.
struct AddressPlace
{
    const char *name;
    std::string Info::*field;
    std::string before; // the markup before the address
    std::string after;  // the markup after it
    std::size_t times;  // how many times the block shows it
};

const AddressPlace kAddressPlaces[] = {
        {"link", &Info::click_url, "<a href=\"", "\"", 2},
        {"picture", &Info::pic_url, "<img src=\"", "_160x160.jpg\"></a>", 1},
        {"badge", &Info::credit_pic_url, "<img src=\"", "\"></div>", 1},
};

// An address is shown whole up to its bound and not at all past it: never cut to another
// address.
TEST(ResultsPageTest, AnAddressShowsWholeUpToItsBoundAndIsBlankPastIt)
{
    const std::string start = "https://s.click.example/t?e=";
    const auto addressOf = [&](std::size_t bytes) {
        std::string address = start;
        address.resize(bytes, '\'');
        return address;
    };

    struct Length
    {
        const char *name;
        std::size_t bytes;
        bool shown;
    };

    const Length lengths[] = {{"ordinary", 300, true},
                              {"at the bound", kMaxAddressBytes, true},
                              {"one byte over", kMaxAddressBytes + 1, false},
                              {"200 KB", 200 * 1024, false},
                              {"2,090,000 bytes", 2'090'000, false}};
    for (const AddressPlace &place : kAddressPlaces) {
        for (const Length &length : lengths) {
            SCOPED_TRACE(std::string(place.name) + ", " + length.name);
            Info row = Row("t");
            row.*place.field = addressOf(length.bytes);
            const std::string block = BuildItemBlock(row);
            const std::string shown = length.shown  ? HtmlEscape(row.*place.field)
                    : place.field == &Info::pic_url ? std::string(kBlankAddress) + "\"></a>"
                                                    : std::string(kBlankAddress) + "\"";
            const std::string expected =
                    length.shown ? place.before + shown + place.after : place.before + shown;
            EXPECT_EQ(CountOf(block, expected), place.times);
            if (!length.shown) {
                EXPECT_EQ(block.find(start), std::string::npos) << "a part of the address shows";
                EXPECT_EQ(block.find("&#39;"), std::string::npos);
            }
        }
    }
}

// The answers a hostile gateway gave, whose links made the page many times its size: a page of
// links past the bound is the page of the same rows without links.
TEST(ResultsPageTest, LinksPastTheBoundLeaveThePageAsWithoutThem)
{
    struct Case
    {
        const char *name;
        std::size_t items;
        std::size_t linkBytes;
    };

    for (const Case &c : {Case{"4 links of 2,090,000 bytes", 4, 2'090'000},
                          Case{"40 links of 200 KB", 40, 200 * 1024},
                          Case{"40 links one byte over the bound", 40, kMaxAddressBytes + 1}}) {
        SCOPED_TRACE(c.name);
        std::string link = "http://s.click.example/t?e=";
        link.resize(c.linkBytes, '\'');
        PInfo hostile(c.items);
        PInfo plain(c.items);
        for (std::size_t i = 0; i < c.items; ++i) {
            hostile[i] = Row("item " + std::to_string(i));
            hostile[i].click_url = link;
            hostile[i].pic_url = link;
            plain[i] = Row("item " + std::to_string(i));
            plain[i].click_url = std::string(kBlankAddress);
            plain[i].pic_url = std::string(kBlankAddress);
        }
        const std::string page = BuildResultsPage(hostile);
        const std::string expected = BuildResultsPage(plain);
        EXPECT_EQ(page.size(), expected.size());
        EXPECT_TRUE(page == expected); // megabytes apart: not printed
    }
}

// The seller link carries what the shop lookup, the converter and the shop's address are sent:
// the nick and the id whole, however much of the nick the page shows. A seller whose link would
// be longer than any address of the page is no link, and shows as text.
TEST(ResultsPageTest, TheSellerLinkCarriesTheNickAndTheIdWholeOrIsNoLink)
{
    // The longest id whose link, with the nick "abc", is within the bound.
    std::size_t longestId = 0;
    while (SellerLinkBytes("abc", std::string(longestId + 1, '9')) <= kMaxAddressBytes) {
        ++longestId;
    }
    ASSERT_GT(longestId, 2000u);

    struct Case
    {
        const char *name;
        std::string nick;
        std::string sellerId;
        bool linked;
    };

    std::string longNick;
    for (int i = 0; i < 70; ++i) {
        longNick += "张";
    }
    const Case cases[] = {
            {"ordinary", "abc", "2200791371", true},
            {"without an id", "abc", "", true},
            {"an id of 70 characters", "abc", std::string(70, 'S'), true},
            {"a nick of 70 characters", longNick, "2200791371", true},
            {"the longest id a link takes", "abc", std::string(longestId, '9'), true},
            {"an id one byte longer", "abc", std::string(longestId + 1, '9'), false},
            {"an id of a megabyte", "abc", std::string(1 << 20, '9'), false},
            {"a nick of a megabyte", std::string(1 << 20, 'n'), "2200791371", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Info row = Row("t");
        row.nick = c.nick;
        row.seller_id = c.sellerId;
        const std::string block = BuildItemBlock(row);
        const std::string shownNick = HtmlEscape(Shortened(c.nick, kMaxNickCharacters));
        const std::size_t link = block.find(kSellerLinkPrefix);
        if (!c.linked) {
            EXPECT_EQ(link, std::string::npos);
            EXPECT_NE(block.find("<br>卖家：" + shownNick + "<br>所在地："), std::string::npos);
            continue;
        }
        ASSERT_NE(link, std::string::npos);
        const std::size_t end = block.find('"', link);
        const LinkDecision decision = DecideLink(block.substr(link, end - link));
        EXPECT_EQ(decision.command, LinkCommand::Seller);
        EXPECT_EQ(decision.nick, c.nick);
        EXPECT_EQ(decision.sellerId, c.sellerId);
        EXPECT_NE(block.find("\">" + shownNick + "</a>"), std::string::npos);
    }

    // A row whose seller is no link shows the name alone, whatever it carries.
    Info unlinked = Row("t");
    unlinked.seller_id = "2200791371";
    unlinked.seller_linked = false;
    EXPECT_EQ(BuildItemBlock(unlinked).find(kSellerLinkPrefix), std::string::npos);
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
            {"seller id", [&](Info &row) { row.seller_id = huge; }, 0},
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
