#pragma once

#include <QImage>
#include <QSize>

namespace velmora {

// The seller credit badges of the two credit lists, drawn by the program: image i (0 to 19)
// stands for credit level i + 1 and shows 1 to 5 red hearts (0 to 4), blue diamonds (5 to 9),
// blue crowns (10 to 14) or golden crowns (15 to 19), left-aligned on a transparent ground.
class BadgeImages
{
public:
    static constexpr int kCount = 20;
    static constexpr int kSymbolsPerKind = 5;
    static constexpr QSize kSize{120, 16};

    static QImage Draw(int index);
};

} // namespace velmora
