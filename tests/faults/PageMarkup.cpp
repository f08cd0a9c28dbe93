/*
 * Reads a results page back into its item blocks by the fixed text the templates put around each
 * value, and checks that no value broke out of its place. ReadResultsPage cuts off PageHead and
 * the pager links with PageTail, then reads blocks one after another until the body is used up;
 * any stray text makes it give nothing. HasOnlyTemplateMarkup checks UTF-8 first, then the shape
 * through ReadResultsPage, then each value's escapes, addresses and seller link, and stops at the
 * first block that breaks a rule.
 */
#include "tests/faults/PageMarkup.h"

#include "controller/LinkDecision.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"

#include <array>
#include <cctype>
#include <string_view>

namespace velmora {

namespace {

// ReadBlock refuses every block unless the joined templates hold exactly this many "%s", which
// gives this many plus one fragments.
constexpr std::size_t kValuesPerBlock = 11;

// The fixed text of one block between its values: the six templates joined, cut at each "%s".
std::vector<std::string> BlockFragments()
{
    std::string block;
    for (const std::string_view piece : kItemBlockTemplates) {
        block += piece;
    }
    std::vector<std::string> fragments;
    std::size_t start = 0;
    // Each search starts past the previous "%s", so "a%sb%sc" gives "a", "b" and "c": one fragment
    // more than placeholders, the last being whatever follows the final "%s".
    for (std::size_t at = block.find("%s"); at != std::string::npos; at = block.find("%s", start)) {
        fragments.push_back(block.substr(start, at - start));
        start = at + 2;
    }
    fragments.push_back(block.substr(start));
    return fragments;
}

// The block's values starting at `at`, which moves past the block; nothing when the fixed text
// is not where the templates put it.
std::optional<std::array<std::string, kValuesPerBlock>> ReadBlock(std::string_view body,
                                                                  std::size_t &at)
{
    // Built once per process on first use, since the templates are constants.
    static const std::vector<std::string> fragments = BlockFragments();
    if (fragments.size() != kValuesPerBlock + 1 || !body.substr(at).starts_with(fragments[0])) {
        return std::nullopt;
    }
    at += fragments[0].size();
    std::array<std::string, kValuesPerBlock> values;
    for (std::size_t i = 1; i < fragments.size(); ++i) {
        // A value ends at the first place the next fragment appears, so a value holding that
        // fragment's text is cut short and a later fragment or the next block then fails to match.
        const std::size_t end = body.find(fragments[i], at);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        values[i - 1] = std::string(body.substr(at, end - at));
        at = end + fragments[i].size();
    }
    return values;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes from 0xF5 up lie
        // beyond U+10FFFF, so they fail here as stray continuation bytes do.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // For example E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to
        // 0xD800, a surrogate; both fail.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// What an escaped value may hold: text without markup characters, and & only as an escape.
std::optional<std::string> MarkupIn(std::string_view value)
{
    constexpr std::array<std::string_view, 5> kEscapes{"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '<' || c == '>' || c == '"' || c == '\'') {
            return std::string(1, c);
        }
        // A bare & or an unknown entity is returned with up to eight characters from it, so
        // "&nbsp;x" reports "&nbsp;x" in the failure message.
        if (c == '&') {
            bool known = false;
            for (const std::string_view escape : kEscapes) {
                known = known || value.substr(i).starts_with(escape);
            }
            if (!known) {
                return std::string(value.substr(i, 8));
            }
        }
    }
    return std::nullopt;
}

bool IsPercentEscapes(std::string_view value)
{
    // The value must be whole %XX triples, so "%E5%BC" passes and "%E5A" fails; an empty value
    // passes, since zero triples are left to check.
    if (value.size() % 3 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < value.size(); i += 3) {
        if (value[i] != '%' || !std::isxdigit(static_cast<unsigned char>(value[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            return false;
        }
    }
    return true;
}

// The prefix, the nick as %XX escapes, and the seller's id after its separator as %XX escapes
// when the rows carry one.
bool IsSellerLink(std::string_view link)
{
    if (!link.starts_with(kSellerLinkPrefix)) {
        return false;
    }
    link.remove_prefix(kSellerLinkPrefix.size());
    const std::size_t separator = link.find(kSellerIdSeparator);
    // Without the separator, everything after the prefix is the nick's escapes; with it, the id
    // after it must also be non-empty.
    if (separator == std::string_view::npos) {
        return IsPercentEscapes(link);
    }
    const std::string_view sellerId = link.substr(separator + kSellerIdSeparator.size());
    return IsPercentEscapes(link.substr(0, separator)) && !sellerId.empty()
            && IsPercentEscapes(sellerId);
}

} // namespace

std::optional<std::vector<ShownBlock>> ReadResultsPage(const std::string &page)
{
    // The empty page of a running search has no blocks, so it is matched whole before the shape
    // checks.
    if (page == EmptyResultsPage()) {
        return std::vector<ShownBlock>{};
    }
    const std::string end = std::string(PagerLinks) + std::string(PageTail);
    // The size check keeps the head and the end from overlapping on a short page, so the body's
    // length below cannot go negative.
    if (!page.starts_with(PageHead) || !page.ends_with(end)
        || page.size() < PageHead.size() + end.size()) {
        return std::nullopt;
    }
    const std::string_view body = std::string_view(page).substr(
            PageHead.size(), page.size() - PageHead.size() - end.size());
    std::vector<ShownBlock> blocks;
    std::size_t at = 0;
    // Each block read moves `at` to its end, so text between or after blocks fails the next
    // ReadBlock and rejects the whole page.
    while (at < body.size()) {
        const auto values = ReadBlock(body, at);
        // The same click URL and title stand twice in a block; both copies must agree.
        if (!values || (*values)[0] != (*values)[3] || (*values)[1] != (*values)[4]
            || (*values)[1] != (*values)[5]) {
            return std::nullopt;
        }
        const auto &v = *values;
        // The fields follow placeholders 0, 1, 2 and 6 to 10; placeholders 3 to 5 are the repeated
        // copies checked above.
        blocks.push_back({v[0], v[1], v[2], v[6], v[7], v[8], v[9], v[10]});
    }
    return blocks;
}

testing::AssertionResult HasOnlyTemplateMarkup(const std::string &page)
{
    // Checked first, so a page with broken bytes is reported as that, not as a shape failure.
    if (!IsValidUtf8(page)) {
        return testing::AssertionFailure() << "the page is not valid UTF-8";
    }
    const auto blocks = ReadResultsPage(page);
    if (!blocks) {
        return testing::AssertionFailure() << "the page does not have the templates' shape:\n"
                                           << page;
    }
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const ShownBlock &block = (*blocks)[i];
        // The seller link is left out here because IsSellerLink below accepts only %XX escapes
        // after its prefix.
        for (const std::string *value : {&block.clickUrl,
                                         &block.title,
                                         &block.picUrl,
                                         &block.price,
                                         &block.nick,
                                         &block.location,
                                         &block.badge}) {
            if (const auto markup = MarkupIn(*value)) {
                return testing::AssertionFailure() << "block " << i << " holds unescaped \""
                                                   << *markup << "\" in \"" << *value << "\"";
            }
        }
        for (const std::string *address : {&block.clickUrl, &block.picUrl, &block.badge}) {
            // Only the badge may be empty; an empty click or picture address has to match the
            // blank address or IsWebAddress to pass.
            const bool emptyBadge = address == &block.badge && address->empty();
            if (!emptyBadge && *address != kBlankAddress && !IsWebAddress(*address)) {
                return testing::AssertionFailure()
                        << "block " << i << " links to \"" << *address << "\"";
            }
        }
        if (!IsSellerLink(block.sellerLink)) {
            return testing::AssertionFailure()
                    << "block " << i << " has the seller link \"" << block.sellerLink << "\"";
        }
    }
    return testing::AssertionSuccess();
}

} // namespace velmora
