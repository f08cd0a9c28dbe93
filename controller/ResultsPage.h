#pragma once

#include "controller/Info.h"

#include <array>
#include <string>
#include <string_view>

namespace velmora {

// The start of every results page: the style sheet, the body and the centred division.
inline constexpr std::string_view PageHead =
        "<style>.mydiv {float: left;height: 280px;\ttext-align: center;margin-left: 5px; "
        "margin-right: 5px;\tborder: 1px none #000033;\tfont-size: 12px;\twidth: 155px;}a "
        "{\tfont-size: 12px;\tcolor: #0099FF;\ttext-decoration: none;\tline-height: 14px;\t} "
        "a:hover{\tcolor: #FC6103;\ttext-decoration: underline;} a img {\theight: 155px;\twidth: "
        "155px;\tborder: 1px solid #CCCCCC;\tmargin-top: 5px; margin-bottom: "
        "5px}.yuan{\tfont-size: 16px;\tfont-weight: bold;\tcolor: #FF3300;\tfont-family: Arial, "
        "Helvetica, sans-serif;\tline-height: 20px}</style> <body bgcolor=\"#FaFFF5\" leftMargin=0 "
        " topMargin=10 scroll=auto style=\"width:100%; border-width=0;\"><div align=\"center\">";

// The six pieces of one item block, joined without separators. The picture source (piece 1) is
// the picture's address followed by kPictureSuffix. The seller link (piece 4) is MakeSellerLink's
// (SellerLink.h), which carries the nick percent-encoded through the browser.
inline constexpr std::array<std::string_view, 6> kItemBlockTemplates{
        "<div class=\"mydiv\"> <a href=\"%s\" title=\"%s\" target=\"_blank\"><img "
        "src=\"%s\"></a>",
        "<br><a href=\"%s\" title=\"%s\" target=\"_blank\">%s</a>",
        "<br>价格：<span class=\"yuan\">%s</span> 元",
        "<br>卖家：<a href=\"%s\">%s</a>",
        "<br>所在地：%s",
        "<br><img src=\"%s\"></div>"};

// The seller piece for a seller whose name is no link.
inline constexpr std::string_view kUnlinkedSellerTemplate = "<br>卖家：%s";

// After the last item block, on every page.
inline constexpr std::string_view PagerLinks =
        "<P></P><DIV align=\"center\"><a href=\"http://back/\">上一页</a>&nbsp;&nbsp;&nbsp;<a "
        "href=\"http://next/\">下一页</a></DIV>";

inline constexpr std::string_view PageTail = "</div></body>";

// The most characters that one text of an item puts on the page, well above what the marketplace
// lets a seller write: a longer text is cut (at a character's end) and ends with "…", so that no
// answer can make the page, which shows each title three times, escaped, many times its size.
inline constexpr std::size_t kMaxTitleCharacters = 120;
inline constexpr std::size_t kMaxNickCharacters = 60;
inline constexpr std::size_t kMaxLocationCharacters = 40;
inline constexpr std::size_t kMaxPriceCharacters = 24;
// The longest address that a link or a picture of the page takes, as the texts are bounded: the
// 8,000 bytes that every sender and recipient of HTTP is asked to support (RFC 9110, 4.1). Web
// servers commonly refuse a longer request line (414), so a longer address is no dependable link,
// and the marketplace's links come nowhere near (a few hundred bytes). A longer address is no
// address here (kBlankAddress), never cut: a cut address would open another page. Each link shows
// twice in its block, each character of it escaped at most six bytes long, so that forty blocks
// stay within a few megabytes whatever the answer holds.
inline constexpr std::size_t kMaxAddressBytes = 8000;

// The text cut to at most `maxCharacters` UTF-8 characters, the last of them "…" when it was cut.
std::string Shortened(std::string_view text, std::size_t maxCharacters);

// Escapes & < > " ' so that a value shows as text and cannot leave an attribute.
std::string HtmlEscape(std::string_view text);

// What stands in a link or a picture for an address that is no web address.
inline constexpr std::string_view kBlankAddress = "about:blank";

// What follows an item's picture address: the service serves a 160 by 160 pixel copy there.
inline constexpr std::string_view kPictureSuffix = "_160x160.jpg";

// One item block; every text of the row is cut to its bound and escaped. An address of the row
// (link, picture, badge) shows escaped when it is an http or https address of at most
// kMaxAddressBytes, otherwise as kBlankAddress, so that no answer puts a script (a javascript:
// address) or a local file behind a link or a picture of the page; an empty address is blank too,
// as it would resolve to the page's base address, except the badge's, which stays empty and shows
// nothing. The picture's address is followed by kPictureSuffix, a blank one is not. The seller's
// name is a link (when the row says so) that carries the seller's nick and id whole, as they are
// sent; a seller whose link would be longer than kMaxAddressBytes shows as text.
std::string BuildItemBlock(const Info &row);

// PageHead, a block per row up to the first row with an empty title (at most 40), PagerLinks,
// PageTail.
std::string BuildResultsPage(const PInfo &rows);

// The page shown while a search runs.
std::string EmptyResultsPage();

} // namespace velmora
