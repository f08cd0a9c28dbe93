/*
 * Draws the seller credit badges with libgd and names their image files. A level from 1 to 20
 * picks one of four symbol groups of five levels and a count of 1 to 5 symbols. Each symbol fills
 * a 16-pixel square, the squares run left to right in one strip, and the strip is encoded as GIF
 * bytes. The drawing helpers each paint one symbol at a horizontal offset, using colours that
 * DrawBadgeGif allocates.
 */
#include "sandbox/Badges.h"

#include "sandbox/GdImage.h"

#include <array>

namespace velmora {

namespace {

constexpr int kSymbolSize = 16;

constexpr std::array<std::string_view, kCreditLevels> kFileNames{
        "b_red_1.gif",   "b_red_2.gif",   "b_red_3.gif",   "b_red_4.gif",   "b_red_5.gif",
        "s_blue_1.gif",  "s_blue_2.gif",  "s_blue_3.gif",  "s_blue_4.gif",  "s_blue_5.gif",
        "s_cap_1.gif",   "s_cap_2.gif",   "s_cap_3.gif",   "s_cap_4.gif",   "s_cap_5.gif",
        "s_crown_1.gif", "s_crown_2.gif", "s_crown_3.gif", "s_crown_4.gif", "s_crown_5.gif",
};

enum class Symbol {
    Heart,
    Diamond,
    Crown,
};

void Polygon(gdImagePtr image, std::initializer_list<gdPoint> points, int fill, int outline)
{
    // Callers must pass at most eight points, the array's size; the crown's seven is the most used
    // here.
    std::array<gdPoint, 8> corners{};
    int count = 0;
    for (const gdPoint &point : points) {
        corners[static_cast<std::size_t>(count++)] = point;
    }
    // Fills first and then draws the outline over the edge, so the border stays visible.
    gdImageFilledPolygon(image, corners.data(), count, fill);
    gdImagePolygon(image, corners.data(), count, outline);
}

void DrawHeart(gdImagePtr image, int x, int fill, int outline)
{
    // Two circles form the lobes and a triangle forms the point; the arcs then trace only the
    // outer part of each circle, leaving the overlap between them unlined.
    gdImageFilledEllipse(image, x + 5, 6, 8, 8, fill);
    gdImageFilledEllipse(image, x + 11, 6, 8, 8, fill);
    Polygon(image, {{x + 1, 7}, {x + 15, 7}, {x + 8, 15}}, fill, fill);
    gdImageArc(image, x + 5, 6, 8, 8, 150, 360, outline);
    gdImageArc(image, x + 11, 6, 8, 8, 180, 30, outline);
    gdImageLine(image, x + 1, 8, x + 8, 15, outline);
    gdImageLine(image, x + 15, 8, x + 8, 15, outline);
}

void DrawDiamond(gdImagePtr image, int x, int fill, int outline, int shine)
{
    // A line across the widest row separates the upper part of the gem from its point; the short
    // line in the shine colour is its highlight.
    Polygon(image, {{x + 4, 2}, {x + 12, 2}, {x + 15, 6}, {x + 8, 15}, {x + 1, 6}}, fill, outline);
    gdImageLine(image, x + 1, 6, x + 15, 6, outline);
    gdImageLine(image, x + 5, 3, x + 7, 5, shine);
}

void DrawCrown(gdImagePtr image, int x, int fill, int outline, int jewel)
{
    Polygon(image,
            {{x + 1, 14},
             {x + 1, 4},
             {x + 5, 9},
             {x + 8, 2},
             {x + 11, 9},
             {x + 15, 4},
             {x + 15, 14}},
            fill,
            outline);
    // A band in the outline colour along the base, then three single pixels in the jewel colour.
    gdImageFilledRectangle(image, x + 2, 12, x + 14, 13, outline);
    gdImageSetPixel(image, x + 8, 8, jewel);
    gdImageSetPixel(image, x + 5, 11, jewel);
    gdImageSetPixel(image, x + 11, 11, jewel);
}

} // namespace

std::string_view BadgeFileName(int level)
{
    // Levels outside 1 to 20, including 0, give an empty name.
    if (level < 1 || level > kCreditLevels) {
        return {};
    }
    return kFileNames[static_cast<std::size_t>(level - 1)];
}

std::string DrawBadgeGif(int level)
{
    // The caller must pass 1 to 20. Example: level 12 gives group 11 / 5 = 2 and count 11 % 5 + 1
    // = 2, so two blue crowns in a 32-by-16 image.
    const int group = (level - 1) / 5; // hearts, diamonds, crowns, golden crowns
    const int count = (level - 1) % 5 + 1;
    const GdImage image(gdImageCreate(count * kSymbolSize, kSymbolSize));
    if (!image) {
        throw std::runtime_error("image allocation failed");
    }
    // In a palette image the first colour allocated becomes the background, and it is made
    // transparent; the highlight white is 254,254,254 so that it stays a separate, opaque colour.
    const int background = gdImageColorAllocate(image.get(), 255, 255, 255);
    gdImageColorTransparent(image.get(), background);
    const int white = gdImageColorAllocate(image.get(), 254, 254, 254);
    const int red = gdImageColorAllocate(image.get(), 232, 32, 48);
    const int darkRed = gdImageColorAllocate(image.get(), 160, 0, 20);
    const int blue = gdImageColorAllocate(image.get(), 48, 120, 230);
    const int darkBlue = gdImageColorAllocate(image.get(), 10, 50, 150);
    const int gold = gdImageColorAllocate(image.get(), 250, 196, 20);
    const int darkGold = gdImageColorAllocate(image.get(), 170, 110, 0);

    for (int i = 0; i < count; ++i) {
        const int x = i * kSymbolSize;
        // Groups 2 and 3 both draw crowns and differ only in colour: blue with white jewels, or
        // gold with red jewels.
        switch (group == 0 ? Symbol::Heart : group == 1 ? Symbol::Diamond : Symbol::Crown) {
        case Symbol::Heart:
            DrawHeart(image.get(), x, red, darkRed);
            break;
        case Symbol::Diamond:
            DrawDiamond(image.get(), x, blue, darkBlue, white);
            break;
        case Symbol::Crown:
            if (group == 2) {
                DrawCrown(image.get(), x, blue, darkBlue, white);
            } else {
                DrawCrown(image.get(), x, gold, darkGold, red);
            }
            break;
        }
    }
    int size = 0;
    // The bytes from libgd are handed to TakeGdBytes with their size, which turns them into the
    // returned string.
    void *data = gdImageGifPtr(image.get(), &size);
    return TakeGdBytes(data, size);
}

} // namespace velmora
