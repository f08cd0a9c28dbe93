#include "controller/DocumentChoices.h"

#include "common/PercentCoding.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

constexpr std::string_view kSpaces = " \t\r\n";
// The value of an extra element that switches a section off.
constexpr std::string_view kOff = "no";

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

} // namespace

bool SwitchedOff(std::string_view enabled)
{
    return Trimmed(enabled) == kOff;
}

std::string AdzoneOf(std::string_view publisherId)
{
    const std::string_view id = Trimmed(publisherId);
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
    if (Trimmed(mapping).empty()) {
        return std::nullopt;
    }
    ListValues values(entries.size());
    for (std::size_t start = 0; start <= mapping.size();) {
        const std::size_t end = std::min(mapping.find(';', start), mapping.size());
        const std::string_view pair = mapping.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = pair.find('=');
        const std::string_view entry = Trimmed(pair.substr(0, equals));
        const std::string_view value =
                equals == std::string_view::npos ? entry : Trimmed(pair.substr(equals + 1));
        if (entry.empty()) {
            continue;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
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
        if (field == fields.end()) {
            address += '{';
            position = open + 1;
            continue;
        }
        address += EncodeUnsafeBytes(field->second);
        position = close + 1;
    }
    address.append(addressTemplate.substr(std::min(position, addressTemplate.size())));
    return address;
}

std::string WithScheme(std::string_view address)
{
    if (address.starts_with("//")) {
        return "https:" + std::string(address);
    }
    return std::string(address);
}

DocumentChoices ReadDocumentChoices(const DocumentExtras &extras,
                                    const std::vector<std::string> &sortEntries,
                                    const std::vector<std::string> &locationEntries)
{
    const auto &[publisherId, items, users, shop, shopLink, keywordLink] = extras;
    DocumentChoices choices;
    choices.publisherId = std::string(Trimmed(publisherId));
    choices.adzone = AdzoneOf(publisherId);
    choices.sellerCredit = !SwitchedOff(users.enabled);
    choices.openingKeyword = std::string(Trimmed(items.opening_keyword));
    choices.openingCategory = std::string(Trimmed(items.opening_category));
    const std::string_view allCategories = Trimmed(items.all_categories);
    if (allCategories == TaobaokeItemTraits::kNoCategory) {
        choices.allCategoriesId = std::string();
    } else if (!allCategories.empty()) {
        choices.allCategoriesId = std::string(allCategories);
    }
    choices.sortValues = MapListEntries(items.sort_orders, sortEntries);
    choices.locationValues = MapListEntries(items.locations, locationEntries);

    const bool converter = !SwitchedOff(shopLink.enabled);
    choices.shopAddress = std::string(Trimmed(shopLink.address));
    if (converter && Trimmed(shopLink.input) == "seller_id") {
        choices.shopRoute = ShopRoute::ConverterBySellerId;
    } else if (converter && !SwitchedOff(shop.enabled)) {
        choices.shopRoute = ShopRoute::LookupThenConverter;
    } else {
        choices.shopRoute =
                choices.shopAddress.empty() ? ShopRoute::None : ShopRoute::AddressTemplate;
    }

    choices.keywordAddress = std::string(Trimmed(keywordLink.address));
    if (!SwitchedOff(keywordLink.enabled)) {
        choices.keywordRoute = KeywordRoute::Method;
    } else {
        choices.keywordRoute =
                choices.keywordAddress.empty() ? KeywordRoute::None : KeywordRoute::AddressTemplate;
    }
    return choices;
}

} // namespace velmora
