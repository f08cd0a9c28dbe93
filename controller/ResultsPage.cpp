#include "controller/ResultsPage.h"

#include "controller/LinkDecision.h"
#include "controller/SearchConstants.h"
#include "controller/SellerLink.h"

#include <algorithm>
#include <cstddef>

namespace velmora {

std::string Shortened(std::string_view text, std::size_t maxCharacters)
{
    constexpr std::string_view kEllipsis = "…";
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
            return std::string(text.substr(0, cut)) + std::string(kEllipsis);
        }
    }
    return std::string(text);
}

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string FormatTemplate(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string text;
    const auto *value = values.begin();
    std::size_t start = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string_view::npos;
         at = pattern.find("%s", start)) {
        text += pattern.substr(start, at - start);
        if (value != values.end()) {
            text += *value++;
        }
        start = at + 2;
    }
    text += pattern.substr(start);
    return text;
}

std::string AddressValue(std::string_view address)
{
    if (IsWebAddress(address) && address.size() <= kMaxAddressBytes) {
        return HtmlEscape(address);
    }
    return std::string(kBlankAddress);
}

std::string PictureAddressValue(std::string_view address)
{
    if (IsWebAddress(address) && address.size() <= kMaxAddressBytes) {
        return HtmlEscape(address) + std::string(kPictureSuffix);
    }
    return std::string(kBlankAddress);
}

std::string BadgeAddressValue(std::string_view address)
{
    return address.empty() ? std::string() : AddressValue(address);
}

std::string BuildItemBlock(const Info &row)
{
    const std::string clickUrl = AddressValue(row.click_url);
    const std::string title = HtmlEscape(Shortened(row.title, kMaxTitleCharacters));
    const std::string nick = Shortened(row.nick, kMaxNickCharacters);
    std::string block = FormatTemplate(kItemBlockTemplates[0],
                                       {clickUrl, title, PictureAddressValue(row.pic_url)});
    block += FormatTemplate(kItemBlockTemplates[1], {clickUrl, title, title});
    block += FormatTemplate(kItemBlockTemplates[2],
                            {HtmlEscape(Shortened(row.price, kMaxPriceCharacters))});
    block += row.seller_linked
            ? FormatTemplate(kItemBlockTemplates[3],
                             {MakeSellerLink(nick, Shortened(row.seller_id, kMaxNickCharacters)),
                              HtmlEscape(nick)})
            : FormatTemplate(kUnlinkedSellerTemplate, {HtmlEscape(nick)});
    block += FormatTemplate(kItemBlockTemplates[4],
                            {HtmlEscape(Shortened(row.location, kMaxLocationCharacters))});
    block += FormatTemplate(kItemBlockTemplates[5], {BadgeAddressValue(row.credit_pic_url)});
    return block;
}

std::string BuildResultsPage(const PInfo &rows)
{
    std::string page(PageHead);
    const std::size_t limit = std::min(rows.size(), static_cast<std::size_t>(kPageRows));
    for (std::size_t i = 0; i < limit && !rows[i].title.empty(); ++i) {
        page += BuildItemBlock(rows[i]);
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
