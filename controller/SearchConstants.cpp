/*
 * Turns window selections into request values through bounded table lookups. It also builds the
 * window caption and derives a seller's badge address from a credit level.
 */
#include "controller/SearchConstants.h"

#include "common/DecimalText.h"

#include <cstddef>

namespace velmora {

namespace {

// Any index outside the table, negative ones included, gives an empty view, which the callers send
// as no value.
template <std::size_t N>
std::string_view EntryAt(const std::array<std::string_view, N> &table, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        return {};
    }
    return table[static_cast<std::size_t>(index)];
}

} // namespace

std::string MakeWindowCaption(std::string_view chatGroup)
{
    std::string caption = "VelmoraV7.2 （购物交流群：";
    caption += chatGroup;
    caption += "）";
    return caption;
}

std::string_view SortKeyAt(int index)
{
    return EntryAt(SortKeys, index);
}

std::string AreaFor(int locationIndex, std::string_view locationText)
{
    // Selections past the five groups send the list item's own text. A negative index gives an
    // empty area.
    if (locationIndex >= static_cast<int>(AreaGroups.size())) {
        return std::string(locationText);
    }
    return std::string(EntryAt(AreaGroups, locationIndex));
}

std::string_view CreditLevelAt(int index)
{
    return EntryAt(CreditLevels, index);
}

std::string BadgeUrlForLevel(std::string_view rankImageBase, std::string_view level)
{
    // A sign is no part of a level; ParseDecimal alone would take "-0" or "-1".
    if (level.empty() || level.front() == '-') {
        return {};
    }
    const auto value = ParseDecimal(level);
    // Level "3" gives BadgeImages[2], so "0", "21" or unparsable text gives no badge.
    if (!value || *value < 1 || *value > static_cast<std::int64_t>(BadgeImages.size())) {
        return {};
    }
    std::string url(rankImageBase);
    url += BadgeImages[static_cast<std::size_t>(*value - 1)];
    return url;
}

} // namespace velmora
