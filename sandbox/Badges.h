#pragma once

#include <string>
#include <string_view>

namespace velmora {

inline constexpr int kCreditLevels = 20;

// The image file name of a seller credit level, 1 to 20: "b_red_1.gif" to "s_crown_5.gif".
std::string_view BadgeFileName(int level);

// The badge of a level as a GIF with a transparent background, 16 pixels high: 1 to 5 red hearts
// (levels 1 to 5), blue diamonds (6 to 10), blue crowns (11 to 15), golden crowns (16 to 20).
std::string DrawBadgeGif(int level);

} // namespace velmora
