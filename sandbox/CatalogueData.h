#pragma once

#include <span>
#include <string_view>

namespace velmora {

// The fixed tables from which the sandbox's catalogue is generated.

enum class Kinds {
    SubCategories, // the kinds are the category's sub-categories; an item is listed in one
    Products,      // the category has no sub-categories; its items are of these kinds
};

// A top-level category with the words of its own that its items are made of. Word lists are
// blank-separated.
struct TopCategoryEntry
{
    std::string_view name;
    long long cid;
    Kinds kindsAre;
    // What a shopper looks for here (连衣裙, 智能手机, 婴儿奶粉 ...), the most sought first, each
    // run preceded by the price range of its items in yuan: "[1200-6000] 智能手机 [150-800]
    // 老人手机".
    std::string_view kinds;
    std::string_view brands;     // brand-like names, all invented
    std::string_view attributes; // materials, sizes, capacities and the like
};

struct LocationEntry
{
    std::string_view state;
    std::string_view city;
};

// The marketplace's top-level categories, in the marketplace's order, the six that the program
// leaves out of its tree included.
std::span<const TopCategoryEntry> TopCategories();

// Seller locations: every single place of the program's location list is a state or a city here.
// Municipalities and places abroad have the same state and city, as the marketplace writes them.
std::span<const LocationEntry> Locations();

// Words that every category's item titles share.
std::span<const std::string_view> TitlePromotions();
std::span<const std::string_view> TitleStyles();
std::span<const std::string_view> TitleQualities();

// Words a category's name may put before what it sells (热销 in 热销女包), which a shopper leaves
// out when looking for it.
std::span<const std::string_view> CategorySellingWords();

// Words that seller nicks are made of.
std::span<const std::string_view> NickHeads();
std::span<const std::string_view> NickTails();

} // namespace velmora
