#pragma once

#include "controller/Info.h"

#include <array>
#include <initializer_list>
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
// PictureAddressValue's. The seller link (piece 4) is MakeSellerLink's (SellerLink.h), which
// carries the nick percent-encoded through the browser.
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
// The longest address a link or a picture of the page takes, the longest the browser engine
// opens (2 MiB); a longer one is no address here.
inline constexpr std::size_t kMaxAddressBytes = std::size_t{2} * 1024 * 1024;

// The text cut to at most `maxCharacters` UTF-8 characters, the last of them "…" when it was cut.
std::string Shortened(std::string_view text, std::size_t maxCharacters);

// Escapes & < > " ' so that a value shows as text and cannot leave an attribute.
std::string HtmlEscape(std::string_view text);

// Replaces each "%s" of the template, in order, with the next value, unchanged.
std::string FormatTemplate(std::string_view pattern,
                           std::initializer_list<std::string_view> values);

// What stands in a link or a picture for an address that is no web address.
inline constexpr std::string_view kBlankAddress = "about:blank";

// A service value for an href or src: escaped when it is an http or https address of at most
// kMaxAddressBytes, otherwise about:blank, so that no answer puts a script (a javascript: address)
// or a local file behind a link or a picture of the page. An empty address is blank too: it would
// resolve to the page's base address, and a click on it would open that.
std::string AddressValue(std::string_view address);

// What follows an item's picture address: the service serves a 160 by 160 pixel copy there.
inline constexpr std::string_view kPictureSuffix = "_160x160.jpg";

// An item's picture: AddressValue followed by kPictureSuffix, or about:blank alone when the
// address is no web address (a suffix would make that an address no browser can load).
std::string PictureAddressValue(std::string_view address);

// The seller's credit badge: as AddressValue, except that an empty address stays empty, which
// shows no badge and fetches nothing.
std::string BadgeAddressValue(std::string_view address);

// One item block; every text of the row is cut to its bound and escaped, and an address that is
// no web address is left out (AddressValue).
std::string BuildItemBlock(const Info &row);

// PageHead, a block per row up to the first row with an empty title (at most 40), PagerLinks,
// PageTail.
std::string BuildResultsPage(const PInfo &rows);

// The page shown while a search runs.
std::string EmptyResultsPage();

} // namespace velmora
