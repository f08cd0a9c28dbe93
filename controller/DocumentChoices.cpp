/*
 * Turns the optional extra elements of the configuration document into the window's choices:
 * trimmed texts, the adzone from the publisher id, on/off switches, list-entry mappings and the
 * routes for shop and keyword links. It also fills address templates, percent-encoding each value
 * and refusing any result in which a filled value forms a path step of "." or "..".
 * Protocol-relative addresses get an https scheme. Trimming knows only ASCII whitespace, while
 * splitting into words also treats the ideographic space as a separator.
 */
#include "controller/DocumentChoices.h"

#include "common/PercentCoding.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

constexpr std::string_view kSpaces = " \t\r\n";
// The value of an extra element that switches a section off.
constexpr std::string_view kOff = "no";

// Empty or all-space text gives an empty view; otherwise the view runs from the first to the last
// non-space byte, e.g. "  ab \n" gives "ab".
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// The words of a text between spaces (ASCII and the ideographic space U+3000).
std::vector<std::string_view> Words(std::string_view text)
{
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    std::vector<std::string_view> words;
    std::size_t start = 0;
    const auto flush = [&](std::size_t end) {
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
    };
    // Each separator flushes the word before it, and empty words are never pushed, so "a  b" gives
    // "a" and "b", and leading or trailing spaces add nothing.
    for (std::size_t i = 0; i < text.size();) {
        if (kSpaces.find(text[i]) != std::string_view::npos) {
            flush(i);
            start = ++i;
        } else if (text.substr(i).starts_with(kIdeographicSpace)) {
            flush(i);
            i += kIdeographicSpace.size();
            start = i;
        } else {
            ++i;
        }
    }
    flush(text.size());
    return words;
}

// One value filled into an address: where its encoded text stands, and the value as given.
struct FilledValue
{
    // Byte offsets of the encoded text in the built address; end is exclusive.
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view given;
};

bool StartsWithEncodedDot(std::string_view text)
{
    return text.size() >= 3 && text[0] == '%' && text[1] == '2'
            && (text[2] == 'e' || text[2] == 'E');
}

// "." or "..", each dot as it is or as "%2e" in either case: what a browser resolves as a step
// of the path, or a step up.
bool IsDotSegment(std::string_view segment)
{
    // The loop stops after a third dot, so "..." or longer fails the final count; "%2e." counts as
    // two dots, a step up, and an empty segment as none.
    std::size_t dots = 0;
    while (!segment.empty() && dots <= 2) {
        if (segment.front() == '.') {
            segment.remove_prefix(1);
        } else if (StartsWithEncodedDot(segment)) {
            segment.remove_prefix(3);
        } else {
            return false;
        }
        ++dots;
    }
    return segment.empty() && (dots == 1 || dots == 2);
}

// Where the path of an address starts (at its first "/") and ends (before its query or
// fragment): after the authority of "scheme://" or "//". An http or https address ends its
// authority and parts its path's segments at a backslash as at a slash.
std::pair<std::size_t, std::size_t> PathOf(std::string_view address)
{
    std::size_t authority = 0;
    if (address.starts_with("//")) {
        authority = 2;
    } else if (const std::size_t scheme = address.find("://");
               scheme != std::string_view::npos && scheme < address.find_first_of("/?#")) {
        authority = scheme + 3;
    }
    const std::size_t start = std::min(address.find_first_of("/\\?#", authority), address.size());
    const std::size_t end = std::min(address.find_first_of("?#", start), address.size());
    return {start, end};
}

// Whether a path segment that holds a filled value is a dot segment, as the address has it or
// with the values as given (a server that decodes the value once would find the dots there).
bool FillsADotSegment(std::string_view address, const std::vector<FilledValue> &values)
{
    const auto [pathStart, pathEnd] = PathOf(address);
    // The first segment is the empty one before the leading slash; start <= pathEnd lets the last
    // segment, ending at pathEnd, be checked too.
    for (std::size_t start = pathStart; start <= pathEnd;) {
        const std::size_t end =
                std::min(address.substr(0, pathEnd).find_first_of("/\\", start), pathEnd);
        std::string given;
        std::size_t copied = start;
        bool holdsValue = false;
        for (const FilledValue &value : values) {
            // Only values lying wholly inside the segment count, and they come in address order,
            // so copied moves left to right. For example, ".." filled into "/a/{v}" gives ".." as
            // the given text, and the check fails whatever the encoding made of it.
            if (value.start >= start && value.end <= end) {
                given.append(address.substr(copied, value.start - copied)).append(value.given);
                copied = value.end;
                holdsValue = true;
            }
        }
        given.append(address.substr(copied, end - copied));
        if (holdsValue
            && (IsDotSegment(address.substr(start, end - start)) || IsDotSegment(given))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

// Only "no", spaces aside, switches off; empty text, "No" or any other text leaves the section on.
bool SwitchedOff(std::string_view enabled)
{
    return Trimmed(enabled) == kOff;
}

std::string AdzoneOf(std::string_view publisherId)
{
    const std::string_view id = Trimmed(publisherId);
    // "mm_1_2_345" gives "345"; an id with no underscore, an empty tail or a non-digit tail gives
    // an empty string.
    const std::size_t separator = id.rfind('_');
    const std::string_view last =
            separator == std::string_view::npos ? std::string_view() : id.substr(separator + 1);
    const bool digits = !last.empty() && std::ranges::all_of(last, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    return digits ? std::string(last) : std::string();
}

std::optional<ListValues> MapListEntries(std::string_view mapping,
                                         const std::vector<std::string> &entries)
{
    // A blank mapping gives nothing, so the caller keeps its own values.
    if (Trimmed(mapping).empty()) {
        return std::nullopt;
    }
    ListValues values(entries.size());
    // Using start <= size reads the text after the last ";"; a trailing ";" adds one empty pair,
    // which is skipped.
    for (std::size_t start = 0; start <= mapping.size();) {
        const std::size_t end = std::min(mapping.find(';', start), mapping.size());
        const std::string_view pair = mapping.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = pair.find('=');
        const std::string_view entry = Trimmed(pair.substr(0, equals));
        // A pair without "=" maps the entry to itself: "Price=p; Sales" over the entries Price,
        // Sales, New gives p, Sales, and unset.
        const std::string_view value =
                equals == std::string_view::npos ? entry : Trimmed(pair.substr(equals + 1));
        if (entry.empty()) {
            continue;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The first pair that names an entry wins, because later pairs skip values that are
            // already set; entries are compared trimmed, and equal entries all take the value.
            if (!values[i] && Trimmed(entries[i]) == entry) {
                values[i] = std::string(value);
            }
        }
    }
    return values;
}

std::string ShownPlace(std::string_view place)
{
    const std::vector<std::string_view> words = Words(place);
    // Two equal words collapse to one ("A A" gives "A"); otherwise the words are joined without
    // spaces ("A B" gives "AB").
    if (words.size() == 2 && words[0] == words[1]) {
        return std::string(words[0]);
    }
    std::string shown;
    for (const std::string_view word : words) {
        shown += word;
    }
    return shown;
}

std::string FillAddressTemplate(std::string_view addressTemplate,
                                const std::vector<std::pair<std::string_view, std::string>> &fields)
{
    std::string address;
    std::vector<FilledValue> filled;
    std::size_t position = 0;
    while (position < addressTemplate.size()) {
        const std::size_t open = addressTemplate.find('{', position);
        if (open == std::string_view::npos) {
            break;
        }
        address.append(addressTemplate.substr(position, open - position));
        const std::size_t close = addressTemplate.find('}', open);
        const std::string_view name = close == std::string_view::npos
                ? std::string_view()
                : addressTemplate.substr(open + 1, close - open - 1);
        const auto field =
                std::ranges::find(fields, name, &std::pair<std::string_view, std::string>::first);
        // A name not among the fields is copied back as text, and scanning resumes after its "{",
        // so "{x}" stays "{x}".
        if (field == fields.end()) {
            address += '{';
            position = open + 1;
            continue;
        }
        const std::size_t start = address.size();
        address += EncodeUnsafeBytes(field->second);
        // The raw value is kept with the span of its encoding, so the dot-segment check sees both
        // forms.
        filled.push_back({start, address.size(), field->second});
        position = close + 1;
    }
    address.append(addressTemplate.substr(std::min(position, addressTemplate.size())));
    // The empty result stands in for any address in which a filled value would make a step of the
    // path.
    if (FillsADotSegment(address, filled)) {
        return {};
    }
    return WithScheme(address);
}

std::string WithScheme(std::string_view address)
{
    // Only a protocol-relative "//host" gains "https:"; any other address is returned unchanged.
    if (address.starts_with("//")) {
        return "https:" + std::string(address);
    }
    return std::string(address);
}

DocumentChoices ReadDocumentChoices(const DocumentExtras &extras,
                                    const std::vector<std::string> &sortEntries,
                                    const std::vector<std::string> &locationEntries)
{
    // The binding takes the members in the order that DocumentExtras declares them.
    const auto &[publisherId, items, users, shop, shopLink, keywordLink] = extras;
    DocumentChoices choices;
    choices.publisherId = std::string(Trimmed(publisherId));
    choices.adzone = AdzoneOf(publisherId);
    choices.sellerCredit = !SwitchedOff(users.enabled);
    choices.openingKeyword = std::string(Trimmed(items.opening_keyword));
    choices.openingCategory = std::string(Trimmed(items.opening_category));
    const std::string_view allCategories = Trimmed(items.all_categories);
    // The service's no-category word sets an explicit empty id, while a blank element leaves
    // allCategoriesId as it was built.
    if (allCategories == TaobaokeItemTraits::kNoCategory) {
        choices.allCategoriesId = std::string();
    } else if (!allCategories.empty()) {
        choices.allCategoriesId = std::string(allCategories);
    }
    choices.sortValues = MapListEntries(items.sort_orders, sortEntries);
    choices.locationValues = MapListEntries(items.locations, locationEntries);

    const bool converter = !SwitchedOff(shopLink.enabled);
    choices.shopAddress = std::string(Trimmed(shopLink.address));
    // The checks run in order: a converter fed by seller id, then a lookup followed by the
    // converter unless the shop section is switched off, then the address template when an address
    // is given. The address is kept in every case.
    if (converter && Trimmed(shopLink.input) == "seller_id") {
        choices.shopRoute = ShopRoute::ConverterBySellerId;
    } else if (converter && !SwitchedOff(shop.enabled)) {
        choices.shopRoute = ShopRoute::LookupThenConverter;
    } else {
        choices.shopRoute =
                choices.shopAddress.empty() ? ShopRoute::None : ShopRoute::AddressTemplate;
    }

    choices.keywordAddress = std::string(Trimmed(keywordLink.address));
    // A blank enabled element leaves the keyword method on; only "no" falls back to the address
    // template or to no route.
    if (!SwitchedOff(keywordLink.enabled)) {
        choices.keywordRoute = KeywordRoute::Method;
    } else {
        choices.keywordRoute =
                choices.keywordAddress.empty() ? KeywordRoute::None : KeywordRoute::AddressTemplate;
    }
    return choices;
}

} // namespace velmora
