#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

struct CategoryEntry
{
    std::string_view name;
    std::int64_t id;
};

// The top-level categories of the window's design, shown until the fetched ones replace them.
extern const std::array<CategoryEntry, 55> kDesignTimeCategories;

// The first node of every tree: all categories, id 0.
inline constexpr std::string_view kAllCategoriesName = "所有类目";

// Fetched top-level categories of these names never enter the tree (sub-categories may).
inline constexpr std::array<std::string_view, 6> ExcludedCategories{"腾讯QQ专区",
                                                                    "网游装备/游戏币/帐号/代练",
                                                                    "IP卡/网络电话/手机号码",
                                                                    "网络游戏点卡",
                                                                    "移动/联通/小灵通充值中心",
                                                                    "世博会特许商品"};

bool IsExcludedCategory(std::string_view name);

// A category id as the service writes it; nothing when the text is not a decimal number.
std::optional<std::int64_t> ParseCategoryId(std::string_view cid);

} // namespace velmora
