#pragma once

#include "sandbox/Catalogue.h"
#include "sandbox/QueryString.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What an item search asks for, read from the request's parameters.
struct ItemQuery
{
    std::vector<std::string> words; // every word must be in the title
    long long cid = 0;              // 0: every category; a top-level category includes its own
    std::vector<std::string> areas; // the seller's state or city is one of these
    std::optional<long long> minPriceCents;
    std::optional<long long> maxPriceCents;
    int minLevel = 1;
    int maxLevel = 20;
    std::optional<long long> minCommissionNum;
    std::optional<long long> maxCommissionNum;
    // The rate bounds are read in the answer's own unit, hundredths of a percent with two
    // decimals ("2750.00" is 27.5 %), and kept as hundredths of that unit: "2750" is 275000.
    std::optional<long long> minCommissionRate;
    std::optional<long long> maxCommissionRate;
    std::string sort; // empty: the catalogue's order
    long long pageNo = 1;
    std::size_t pageSize = 40;
    // Today's filters: any of these categories (empty: every one), mall shops only, items with a
    // coupon only.
    std::vector<long long> categories;
    bool mallOnly = false;
    bool couponOnly = false;
};

struct ItemPage
{
    std::vector<const Item *> items; // the asked-for page
    std::size_t totalResults = 0;    // matches on all pages
};

inline constexpr std::size_t kMaxPageSize = 40;

// Reads the search parameters; raises GatewayError 41 for a value it cannot read (a price that
// is not a number, an unknown credit code or sort key, a page number below 1).
ItemQuery ParseItemQuery(const QueryParams &params);

// Today's item search and its successor, which differ in their sort keys.
enum class MaterialSearch {
    Flat,    // total_sales, tk_rate and price, each _des or _asc
    Upgrade, // total_sales, tk_rate, final_promotion_price and match, each _des or _asc
};

inline constexpr std::size_t kDefaultMaterialPageSize = 20;
inline constexpr std::size_t kMaxMaterialPageSize = 100;

// Reads today's search parameters (q, cat, itemloc, start_price and end_price in yuan, sort,
// page_no, page_size, is_tmall, has_coupon); raises GatewayError 41 for a value it cannot read.
ItemQuery ParseMaterialQuery(const QueryParams &params, MaterialSearch search);

ItemPage SearchItems(const Catalogue &catalogue, const ItemQuery &query);

// The seller credit level (1 to 20) of a level code "1heart" to "5goldencrown", or 0.
int CreditLevelOfCode(std::string_view code);

// The sort keys the search knows: commissionNum, commissionRate, commissionVolume, price and
// credit, each with "_desc" or "_asc".
bool IsKnownSortKey(std::string_view key);

// Decimal text of a money amount in cents: 12345 is "123.45".
std::string CentsText(long long cents);

// The title with every run that one of the words covers wrapped in the marketplace's highlight
// markup, <span class=H>...</span>.
std::string HighlightWords(std::string_view title, const std::vector<std::string> &words);

} // namespace velmora
