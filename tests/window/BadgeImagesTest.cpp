/*
 * Draws every badge index, checks its size, counts its symbols as runs of columns with at least
 * one pixel of alpha above 128, and sums the colour of those pixels. The index splits into a
 * count, index % 5 + 1, and a kind, index / 5: index 7 needs 3 symbols of kind 1. Kind 0 must be
 * mostly red, kind 3 red and green over blue, and every other kind mostly blue.
 */
#include "BadgeImagesTest.h"

#include "window/BadgeImages.h"

#include <QColor>
#include <QImage>
#include <QTest>

namespace velmora {

void BadgeImagesTest::badgeImagesShowTheirLevels()
{
    // Count the symbols (runs of columns holding paint) and find the dominant hue.
    for (int index = 0; index < BadgeImages::kCount; ++index) {
        const QImage badge = BadgeImages::Draw(index);
        QCOMPARE(badge.size(), BadgeImages::kSize);
        int symbols = 0;
        bool inSymbol = false;
        long red = 0;
        long green = 0;
        long blue = 0;
        for (int x = 0; x < badge.width(); ++x) {
            bool painted = false;
            for (int y = 0; y < badge.height(); ++y) {
                const QColor pixel = badge.pixelColor(x, y);
                if (pixel.alpha() > 128) {
                    painted = true;
                    red += pixel.red();
                    green += pixel.green();
                    blue += pixel.blue();
                }
            }
            // A symbol starts at a painted column that follows an unpainted one, so two symbols
            // that touch count as one.
            symbols += painted && !inSymbol ? 1 : 0;
            inSymbol = painted;
        }
        QCOMPARE(symbols, index % 5 + 1);
        const int kind = index / 5;
        if (kind == 0) {
            QVERIFY2(red > 2 * blue && red > 2 * green, qPrintable(QString::number(index)));
        } else if (kind == 3) {
            QVERIFY2(red > 2 * blue && green > 2 * blue, qPrintable(QString::number(index)));
        } else {
            QVERIFY2(blue > red && blue > green, qPrintable(QString::number(index)));
        }
    }
    // Kinds 1 and 2 both pass the blue check, so their one-symbol images are compared directly.
    QVERIFY(BadgeImages::Draw(5) != BadgeImages::Draw(10)); // diamonds are not crowns
}

} // namespace velmora
