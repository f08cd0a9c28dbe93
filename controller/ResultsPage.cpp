#include "controller/ResultsPage.h"

#include "controller/LinkDecision.h"
#include "controller/SearchConstants.h"
#include "controller/SellerLink.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velmora {

namespace {

constexpr std::string_view kEllipsis = "…";

// The text up to where Shortened cuts it, and whether it cuts it.
struct ShortenedText
{
    std::string_view kept;
    bool cut = false;
};

ShortenedText Shorten(std::string_view text, std::size_t maxCharacters)
{
    std::size_t characters = 0;
    std::size_t cut = 0; // where the text is cut if it needs one character more than the bound
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (!startsCharacter) {
            continue;
        }
        if (characters + 1 == maxCharacters) {
            cut = at;
        }
        if (++characters > maxCharacters) {
            return {text.substr(0, cut), true};
        }
    }
    return {text, false};
}

std::string_view EscapeOf(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return {};
    }
}

constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> needs{};
    for (const char c : {'&', '<', '>', '"', '\''}) {
        needs[static_cast<unsigned char>(c)] = true;
    }
    return needs;
}();

// Appends the text escaped, in runs between the characters that need an escape.
void AppendEscaped(std::string &out, std::string_view text)
{
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (kNeedsEscape[static_cast<unsigned char>(text[at])]) {
            out.append(text.substr(run, at - run));
            out.append(EscapeOf(text[at]));
            run = at + 1;
        }
    }
    out.append(text.substr(run));
}

// Appends HtmlEscape(Shortened(text, maxCharacters)).
void AppendShortenedEscaped(std::string &out, std::string_view text, std::size_t maxCharacters)
{
    const ShortenedText shortened = Shorten(text, maxCharacters);
    AppendEscaped(out, shortened.kept);
    if (shortened.cut) {
        out.append(kEllipsis);
    }
}

bool IsShownAddress(std::string_view address)
{
    return IsWebAddress(address) && address.size() <= kMaxAddressBytes;
}

void AppendAddressValue(std::string &out, std::string_view address)
{
    if (IsShownAddress(address)) {
        AppendEscaped(out, address);
    } else {
        out.append(kBlankAddress);
    }
}

void AppendPictureAddressValue(std::string &out, std::string_view address)
{
    AppendAddressValue(out, address);
    if (IsShownAddress(address)) {
        out.append(kPictureSuffix);
    }
}

// A row without a badge shows none, rather than the blank address.
void AppendBadgeAddressValue(std::string &out, std::string_view address)
{
    if (!address.empty()) {
        AppendAddressValue(out, address);
    }
}

// Appends the template with each "%s", in order, replaced by the next value, unchanged.
void AppendTemplate(std::string &out,
                    std::string_view pattern,
                    std::initializer_list<std::string_view> values)
{
    const auto *value = values.begin();
    std::size_t start = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string_view::npos;
         at = pattern.find("%s", start)) {
        out.append(pattern.substr(start, at - start));
        if (value != values.end()) {
            out.append(*value++);
        }
        start = at + 2;
    }
    out.append(pattern.substr(start));
}

// The values of one item block, each once: the page is built on every search, and these buffers
// keep their memory from one block to the next.
struct BlockValues
{
    std::string clickUrl;
    std::string title;
    std::string picture;
    std::string price;
    std::string nick;
    std::string location;
    std::string badge;

    void Fill(const Info &row)
    {
        for (std::string *value : {&clickUrl, &title, &picture, &price, &nick, &location, &badge}) {
            value->clear();
        }
        AppendAddressValue(clickUrl, row.click_url);
        AppendShortenedEscaped(title, row.title, kMaxTitleCharacters);
        AppendPictureAddressValue(picture, row.pic_url);
        AppendShortenedEscaped(price, row.price, kMaxPriceCharacters);
        AppendShortenedEscaped(nick, row.nick, kMaxNickCharacters);
        AppendShortenedEscaped(location, row.location, kMaxLocationCharacters);
        AppendBadgeAddressValue(badge, row.credit_pic_url);
    }
};

void AppendItemBlock(std::string &out, const Info &row, BlockValues &values)
{
    values.Fill(row);
    AppendTemplate(out, kItemBlockTemplates[0], {values.clickUrl, values.title, values.picture});
    AppendTemplate(out, kItemBlockTemplates[1], {values.clickUrl, values.title, values.title});
    AppendTemplate(out, kItemBlockTemplates[2], {values.price});
    // The nick and the id go on as the link carries them, to the shop lookup, the converter or
    // the shop's address: a cut one would name another seller, or none. So the link carries both
    // whole, and a seller whose link would be longer than any address of the page shows as text.
    // That still leaves an id of some 2,600 bytes (each byte escaped in three), whose request the
    // gateway takes; the marketplace's ids are numbers of a dozen digits, its nicks a few dozen
    // characters.
    if (row.seller_linked && SellerLinkBytes(row.nick, row.seller_id) <= kMaxAddressBytes) {
        AppendTemplate(out,
                       kItemBlockTemplates[3],
                       {MakeSellerLink(row.nick, row.seller_id), values.nick});
    } else {
        AppendTemplate(out, kUnlinkedSellerTemplate, {values.nick});
    }
    AppendTemplate(out, kItemBlockTemplates[4], {values.location});
    AppendTemplate(out, kItemBlockTemplates[5], {values.badge});
}

} // namespace

std::string Shortened(std::string_view text, std::size_t maxCharacters)
{
    const ShortenedText shortened = Shorten(text, maxCharacters);
    std::string out(shortened.kept);
    if (shortened.cut) {
        out.append(kEllipsis);
    }
    return out;
}

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text);
    return escaped;
}

std::string BuildItemBlock(const Info &row)
{
    std::string block;
    BlockValues values;
    AppendItemBlock(block, row, values);
    return block;
}

std::string BuildResultsPage(const PInfo &rows)
{
    // An ordinary page of 40 items takes about 40 KB; a page of long texts grows from there.
    constexpr std::size_t kUsualPageBytes = std::size_t{48} * 1024;
    std::string page;
    page.reserve(kUsualPageBytes);
    page.append(PageHead);
    BlockValues values;
    const std::size_t limit = std::min(rows.size(), static_cast<std::size_t>(kPageRows));
    for (std::size_t i = 0; i < limit && !rows[i].title.empty(); ++i) {
        AppendItemBlock(page, rows[i], values);
    }
    page += PagerLinks;
    page += PageTail;
    return page;
}

std::string EmptyResultsPage()
{
    std::string page(PageHead);
    page += PageTail;
    return page;
}

} // namespace velmora
