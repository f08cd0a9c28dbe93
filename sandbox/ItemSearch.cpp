/*
 * Turns request parameters into an ItemQuery, filters a Catalogue by it, sorts the hits and cuts
 * out one page. ParseItemQuery and ParseMaterialQuery read two different parameter sets into the
 * same ItemQuery; each rejects unreadable values with GatewayError and checks sort names against
 * its own list. SearchItems runs Matches over every item and orders the hits by the key function
 * that FindSortKey looks up in the two sort tables. It returns pointers to one page of them.
 * CreditLevelOfCode, CentsText and HighlightWords help read credit codes and write prices and
 * titles into an answer.
 */
#include "sandbox/ItemSearch.h"

#include "common/DecimalText.h"
#include "sandbox/GatewayError.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>

namespace velmora {

namespace {

using ItemKey = long long (*)(const Catalogue &, const Item &);

// One sort option: its parameter name, the function giving each item's key, and the direction.
struct SortKey
{
    std::string_view name;
    ItemKey key;
    bool descending;
};

long long CommissionNumOf(const Catalogue &, const Item &item)
{
    return item.commissionNum;
}

long long CommissionRateOf(const Catalogue &, const Item &item)
{
    return item.commissionRate;
}

long long CommissionVolumeOf(const Catalogue &, const Item &item)
{
    return item.CommissionVolumeCents();
}

long long PriceOf(const Catalogue &, const Item &item)
{
    return item.priceCents;
}

long long CreditOf(const Catalogue &catalogue, const Item &item)
{
    return catalogue.SellerOf(item).level;
}

// Names of the older search. FindSortKey looks here first, then in the material table.
constexpr std::array<SortKey, 10> kSortKeys{{
        {"commissionNum_desc", &CommissionNumOf, true},
        {"commissionNum_asc", &CommissionNumOf, false},
        {"commissionRate_desc", &CommissionRateOf, true},
        {"commissionRate_asc", &CommissionRateOf, false},
        {"commissionVolume_desc", &CommissionVolumeOf, true},
        {"commissionVolume_asc", &CommissionVolumeOf, false},
        {"price_desc", &PriceOf, true},
        {"price_asc", &PriceOf, false},
        {"credit_desc", &CreditOf, true},
        {"credit_asc", &CreditOf, false},
}};

long long FinalPriceOf(const Catalogue &, const Item &item)
{
    // Price after the coupon, both in cents: a price of 5990 with a 1000 coupon sorts as 4990.
    return item.priceCents - item.CouponCents();
}

// The catalogue's order, which today's answers take for the best match first.
long long MatchOf(const Catalogue &catalogue, const Item &item)
{
    // The item's index in the catalogue, negated, so match_des yields catalogue order and
    // match_asc its reverse. The item must be an element of catalogue.Items().
    return -static_cast<long long>(&item - catalogue.Items().data());
}

// Today's keys, shared by both of today's searches where their names agree.
constexpr std::array<SortKey, 10> kMaterialSortKeys{{
        {"total_sales_des", &CommissionNumOf, true},
        {"total_sales_asc", &CommissionNumOf, false},
        {"tk_rate_des", &CommissionRateOf, true},
        {"tk_rate_asc", &CommissionRateOf, false},
        {"price_des", &PriceOf, true},
        {"price_asc", &PriceOf, false},
        {"final_promotion_price_des", &FinalPriceOf, true},
        {"final_promotion_price_asc", &FinalPriceOf, false},
        {"match_des", &MatchOf, true},
        {"match_asc", &MatchOf, false},
}};

// Sort names each material search accepts. Every one of them is also in kMaterialSortKeys, which
// supplies its key function.
constexpr std::array<std::string_view, 6> kFlatSortNames{"total_sales_des",
                                                         "total_sales_asc",
                                                         "tk_rate_des",
                                                         "tk_rate_asc",
                                                         "price_des",
                                                         "price_asc"};

constexpr std::array<std::string_view, 8> kUpgradeSortNames{"total_sales_des",
                                                            "total_sales_asc",
                                                            "tk_rate_des",
                                                            "tk_rate_asc",
                                                            "final_promotion_price_des",
                                                            "final_promotion_price_asc",
                                                            "match_des",
                                                            "match_asc"};

// The kind's index times five, plus the code's digit, gives the level (see CreditLevelOfCode).
constexpr std::array<std::string_view, 4> kCreditKinds{"heart", "diamond", "crown", "goldencrown"};

// Empty parts are dropped: "a,,b," gives {"a", "b"}, and an empty text gives no parts.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    while (true) {
        const auto at = text.find(separator);
        const std::string_view part = text.substr(0, at);
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// "12", "12.5" and "12.50" in hundredths.
std::optional<long long> Hundredths(std::string_view text)
{
    // "12.5" pads its fraction to "50" and gives 1250, while "12." and "12.505" are refused. The
    // cap on the whole part keeps the multiplication by 100 within long long.
    const auto dot = text.find('.');
    const auto whole = WholeNumber(text.substr(0, dot));
    if (!whole || *whole > 1'000'000'000'000LL) {
        return std::nullopt;
    }
    long long fraction = 0;
    if (dot != std::string_view::npos) {
        std::string digits(text.substr(dot + 1));
        if (digits.empty() || digits.size() > 2) {
            return std::nullopt;
        }
        digits.resize(2, '0');
        const auto parsed = WholeNumber(digits);
        if (!parsed) {
            return std::nullopt;
        }
        fraction = *parsed;
    }
    return *whole * 100 + fraction;
}

// Returns whatever parse returns. An absent or empty parameter gives nullopt, while a value that
// parse refuses raises GatewayError naming the parameter.
template <class Parse>
auto Optional(const QueryParams &params, const std::string &name, Parse parse)
        -> decltype(parse(std::string_view{}))
{
    const std::string value = ParamValue(params, name);
    if (value.empty()) {
        return std::nullopt;
    }
    auto parsed = parse(value);
    if (!parsed) {
        throw GatewayError(GatewayCode::kInvalidArguments, name);
    }
    return parsed;
}

// An empty code keeps the fallback; any code that CreditLevelOfCode maps to 0 is refused.
int Level(const QueryParams &params, const std::string &name, int fallback)
{
    const std::string code = ParamValue(params, name);
    if (code.empty()) {
        return fallback;
    }
    const int level = CreditLevelOfCode(code);
    if (level == 0) {
        throw GatewayError(GatewayCode::kInvalidArguments, name);
    }
    return level;
}

const SortKey *FindSortKey(std::string_view name)
{
    // Both tables give the same function for any name they share, such as price_asc, so it does
    // not matter which table answers. An empty or unknown name gives nullptr, which leaves the
    // catalogue's order.
    if (const auto found = std::ranges::find(kSortKeys, name, &SortKey::name);
        found != kSortKeys.end()) {
        return &*found;
    }
    const auto found = std::ranges::find(kMaterialSortKeys, name, &SortKey::name);
    return found == kMaterialSortKeys.end() ? nullptr : &*found;
}

// "true" or "false", as today's gateway reads a flag.
std::optional<bool> Flag(std::string_view text)
{
    // Only these exact lower-case words count, so Optional refuses "1" or "True".
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

bool InCategory(const Item &item, long long cid)
{
    // A cid of 0 matches every item; otherwise the item's leaf or top-level category must equal
    // cid.
    return cid == 0 || item.cid == cid || item.topCid == cid;
}

bool InAnyCategory(const Item &item, const std::vector<long long> &cids)
{
    return cids.empty()
            || std::ranges::any_of(cids, [&](long long cid) { return InCategory(item, cid); });
}

// A word finds an item through its title, or through the name of its category or of the
// category's top-level category.
bool Finds(const Catalogue &catalogue, const Item &item, const std::string &word)
{
    // A case-sensitive byte substring test, so a UTF-8 word can match inside a multi-byte title.
    if (item.title.find(word) != std::string::npos) {
        return true;
    }
    const Category *leaf = catalogue.FindCategory(item.cid);
    const Category *top = catalogue.FindCategory(item.topCid);
    return (leaf && leaf->NamedBy(word)) || (top && top->NamedBy(word));
}

bool InArea(const Seller &seller, const std::vector<std::string> &areas)
{
    return areas.empty() || std::ranges::any_of(areas, [&](const std::string &area) {
               return seller.state == area || seller.city == area;
           });
}

template <class T>
bool Within(T value, const std::optional<T> &low, const std::optional<T> &high)
{
    // An absent bound does not limit; present bounds are inclusive.
    return (!low || value >= *low) && (!high || value <= *high);
}

bool Matches(const Catalogue &catalogue, const Item &item, const ItemQuery &query)
{
    const Seller &seller = catalogue.SellerOf(item);
    // The bounds count hundredths of the answer's rate unit (see ItemQuery).
    const long long rate = item.commissionRate * 100LL;
    // Example: an item with commissionRate 2750 becomes 275000 and passes start_commissionRate
    // "2750", which is read as 275000. The checks stop at the first that fails, so the word search
    // runs only for items that pass all the others.
    return InCategory(item, query.cid) && InArea(seller, query.areas)
            && Within(item.priceCents, query.minPriceCents, query.maxPriceCents)
            && seller.level >= query.minLevel && seller.level <= query.maxLevel
            && Within(item.commissionNum, query.minCommissionNum, query.maxCommissionNum)
            && Within(rate, query.minCommissionRate, query.maxCommissionRate)
            && InAnyCategory(item, query.categories) && (!query.mallOnly || seller.IsMall())
            && (!query.couponOnly || item.CouponCents() > 0)
            && std::ranges::all_of(query.words, [&](const std::string &word) {
                   return Finds(catalogue, item, word);
               });
}

} // namespace

ItemQuery ParseItemQuery(const QueryParams &params)
{
    ItemQuery query;
    // Words are split on single spaces with empty ones dropped, so "  red  dress" gives two words.
    query.words = Split(ParamValue(params, "keyword"), ' ');
    query.cid = Optional(params, "cid", WholeNumber).value_or(0);
    query.areas = Split(ParamValue(params, "area"), ',');
    query.minPriceCents = Optional(params, "start_price", Hundredths);
    query.maxPriceCents = Optional(params, "end_price", Hundredths);
    // Credit bounds default to the full range 1 to 20.
    query.minLevel = Level(params, "start_credit", 1);
    query.maxLevel = Level(params, "end_credit", 20);
    query.minCommissionNum = Optional(params, "start_commissionNum", WholeNumber);
    query.maxCommissionNum = Optional(params, "end_commissionNum", WholeNumber);
    query.minCommissionRate = Optional(params, "start_commissionRate", Hundredths);
    query.maxCommissionRate = Optional(params, "end_commissionRate", Hundredths);
    query.sort = ParamValue(params, "sort");
    // Only names in kSortKeys are accepted here, so material names such as match_des are refused.
    if (!query.sort.empty() && !IsKnownSortKey(query.sort)) {
        throw GatewayError(GatewayCode::kInvalidArguments, "sort");
    }
    query.pageNo = Optional(params, "page_no", WholeNumber).value_or(1);
    if (query.pageNo < 1) {
        throw GatewayError(GatewayCode::kInvalidArguments, "page_no");
    }
    // The page size defaults to kMaxPageSize and may not exceed it. The check also keeps pageSize
    // at least 1, which SearchItems divides by.
    const long long pageSize = Optional(params, "page_size", WholeNumber).value_or(kMaxPageSize);
    if (pageSize < 1 || pageSize > static_cast<long long>(kMaxPageSize)) {
        throw GatewayError(GatewayCode::kInvalidArguments, "page_size");
    }
    query.pageSize = static_cast<std::size_t>(pageSize);
    return query;
}

ItemQuery ParseMaterialQuery(const QueryParams &params, MaterialSearch search)
{
    ItemQuery query;
    query.words = Split(ParamValue(params, "q"), ' ');
    // Each comma-separated category must be a whole number; one bad entry refuses the whole
    // parameter.
    for (const std::string &cid : Split(ParamValue(params, "cat"), ',')) {
        const auto parsed = WholeNumber(cid);
        if (!parsed) {
            throw GatewayError(GatewayCode::kInvalidArguments, "cat");
        }
        query.categories.push_back(*parsed);
    }
    query.areas = Split(ParamValue(params, "itemloc"), ',');
    query.minPriceCents = Optional(params, "start_price", Hundredths);
    query.maxPriceCents = Optional(params, "end_price", Hundredths);
    query.sort = ParamValue(params, "sort");
    // price_des passes for Flat but not for Upgrade, and match_des passes only for Upgrade.
    const auto sortNames = search == MaterialSearch::Flat
            ? std::span<const std::string_view>(kFlatSortNames)
            : std::span<const std::string_view>(kUpgradeSortNames);
    if (!query.sort.empty() && std::ranges::find(sortNames, query.sort) == sortNames.end()) {
        throw GatewayError(GatewayCode::kInvalidArguments, "sort");
    }
    query.pageNo = Optional(params, "page_no", WholeNumber).value_or(1);
    if (query.pageNo < 1) {
        throw GatewayError(GatewayCode::kInvalidArguments, "page_no");
    }
    // Defaults to 20 and may be at most 100.
    const long long pageSize =
            Optional(params, "page_size", WholeNumber).value_or(kDefaultMaterialPageSize);
    if (pageSize < 1 || pageSize > static_cast<long long>(kMaxMaterialPageSize)) {
        throw GatewayError(GatewayCode::kInvalidArguments, "page_size");
    }
    query.pageSize = static_cast<std::size_t>(pageSize);
    // Fields this parser does not set keep ItemQuery's defaults, so credit and commission bounds
    // do not limit and cid stays 0.
    query.mallOnly = Optional(params, "is_tmall", Flag).value_or(false);
    query.couponOnly = Optional(params, "has_coupon", Flag).value_or(false);
    return query;
}

ItemPage SearchItems(const Catalogue &catalogue, const ItemQuery &query)
{
    // These are pointers into catalogue.Items(). The returned page borrows them and stays valid
    // only while the catalogue and its items do.
    std::vector<const Item *> matches;
    for (const Item &item : catalogue.Items()) {
        if (Matches(catalogue, item, query)) {
            matches.push_back(&item);
        }
    }
    if (const SortKey *sort = FindSortKey(query.sort)) {
        // The sort is stable, so items with equal keys keep the catalogue's order.
        std::ranges::stable_sort(matches, [&](const Item *a, const Item *b) {
            const long long keyA = sort->key(catalogue, *a);
            const long long keyB = sort->key(catalogue, *b);
            return sort->descending ? keyA > keyB : keyA < keyB;
        });
    }
    ItemPage page;
    page.totalResults = matches.size();
    const auto pagesBefore = static_cast<unsigned long long>(query.pageNo - 1);
    // With 45 matches and 40 a page, page numbers 1 and 2 pass and page 3 is empty. With exactly
    // 40 matches, page 2 passes and gets first = last = 40, an empty range. The check also keeps
    // the multiplication below from overflowing for a huge pageNo.
    if (pagesBefore < matches.size() / query.pageSize + 1) {
        const std::size_t first = static_cast<std::size_t>(pagesBefore) * query.pageSize;
        const std::size_t last = std::min(matches.size(), first + query.pageSize);
        page.items.assign(matches.begin() + static_cast<std::ptrdiff_t>(std::min(first, last)),
                          matches.begin() + static_cast<std::ptrdiff_t>(last));
    }
    return page;
}

int CreditLevelOfCode(std::string_view code)
{
    // "3diamond" gives 1 * 5 + 3 = 8, and "5goldencrown" gives 20. A digit outside 1 to 5, or a
    // kind not spelled exactly as in kCreditKinds, gives 0.
    if (code.size() < 2 || code[0] < '1' || code[0] > '5') {
        return 0;
    }
    const auto kind = std::ranges::find(kCreditKinds, code.substr(1));
    if (kind == kCreditKinds.end()) {
        return 0;
    }
    return static_cast<int>(kind - kCreditKinds.begin()) * 5 + (code[0] - '0');
}

bool IsKnownSortKey(std::string_view key)
{
    // Checks only kSortKeys, the older search's names.
    return std::ranges::find(kSortKeys, key, &SortKey::name) != kSortKeys.end();
}

std::string CentsText(long long cents)
{
    // Adding 100 keeps a leading zero: 5 cents gives "105", then "05", so the result is "0.05".
    const std::string fraction = std::to_string(100 + cents % 100).substr(1);
    return std::to_string(cents / 100) + "." + fraction;
}

std::string HighlightWords(std::string_view title, const std::vector<std::string> &words)
{
    // Marks every byte that any occurrence of any word covers. Overlapping or adjacent matches of
    // different words merge, so "redbag" with the words red and bag becomes one span.
    std::vector<bool> covered(title.size(), false);
    for (const std::string &word : words) {
        // An empty word is skipped, since it would be found at every position. Each search resumes
        // after the previous match, so overlapping occurrences of one word are not found
        // separately.
        for (auto at = title.find(word); !word.empty() && at != std::string_view::npos;
             at = title.find(word, at + word.size())) {
            std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), word.size(), true);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // A span opens at the first covered byte of a run and closes after its last.
        const bool opens = covered[i] && (i == 0 || !covered[i - 1]);
        const bool closes = covered[i] && (i + 1 == title.size() || !covered[i + 1]);
        if (opens) {
            out += "<span class=H>";
        }
        out += title[i];
        if (closes) {
            out += "</span>";
        }
    }
    return out;
}

} // namespace velmora
