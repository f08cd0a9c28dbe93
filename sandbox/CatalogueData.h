#pragma once

#include <span>
#include <string_view>

// The fixed tables from which the sandbox's catalogue is generated.

struct TopCategoryEntry
{
    std::string_view name;
    long long cid;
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

// Words that item titles and sub-category names are made of.
std::span<const std::string_view> SubCategorySuffixes();
std::span<const std::string_view> TitlePromotions();
std::span<const std::string_view> TitleStyles();
std::span<const std::string_view> TitleQualities();
std::span<const std::string_view> NickHeads();
std::span<const std::string_view> NickTails();
