/*
 * Draws a 160-pixel square JPEG whose colours and pattern all come from one scrambled value of the
 * item id, so the same id always gives the same picture. DrawItemJpeg reads different bit ranges
 * of that value for the background colour, the pattern colour, and the pattern's kind and spacing.
 * It then lays an optional label band across the middle and a band with the id's last digits near
 * the bottom, and encodes the image as JPEG. PrepareLabelFont only readies gd's font cache for the
 * FreeType text that the label uses.
 */
#include "sandbox/ItemPicture.h"

#include "sandbox/GdImage.h"

#include <gdfontl.h>

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

constexpr int kSide = 160;
constexpr int kLabelMargin = 8;
constexpr double kLabelPoints = 22;
// Debian's fonts-noto-cjk, which the project installs; a font given by path spares the
// fontconfig set-up, which costs more than the drawing.
constexpr const char *kLabelFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// Scrambles the id with xor-shifts and multiplications, so that neighbouring ids such as 41 and 42
// get unrelated bits.
std::uint64_t Mix(long long id)
{
    auto x = static_cast<std::uint64_t>(id) + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Adds seven bits from the given offset to a floor, giving low to low + 127. Backgrounds fall in
// 100 to 227 per channel and patterns in 20 to 147.
int Channel(std::uint64_t bits, int shift, int low)
{
    return low + static_cast<int>((bits >> shift) & 0x7F);
}

void DrawPattern(gdImagePtr image, std::uint64_t bits, int color)
{
    // Gives a spacing of 12 to 27 pixels from bits 40 to 43. The pattern kind comes from the value
    // shifted down by 36, taken modulo 3.
    const int step = 12 + static_cast<int>((bits >> 40) % 16);
    switch ((bits >> 36) % 3) {
    case 0:
        // Draws parallel lines rising from lower left to upper right, each spanning 160 pixels
        // across. Starting at x = -160 lets the left-hand lines enter from outside, so the whole
        // square is covered.
        for (int x = -kSide; x < kSide; x += step) {
            gdImageLine(image, x, kSide, x + kSide, 0, color);
        }
        break;
    case 1:
        // Draws concentric circles about the centre. The size passed is a diameter, so diameters
        // up to 240 (radius 120) reach past the corners, which lie about 113 pixels from the
        // centre.
        for (int r = step; r < kSide * 3 / 2; r += step) {
            gdImageArc(image, kSide / 2, kSide / 2, r, r, 0, 360, color);
        }
        break;
    default:
        // Draws a grid of dots half a step wide, starting half a step in from the top and left.
        for (int y = step / 2; y < kSide; y += step) {
            for (int x = step / 2; x < kSide; x += step) {
                gdImageFilledEllipse(image, x, y, step / 2, step / 2, color);
            }
        }
        break;
    }
}

// The label on a band of the pattern's colour across the middle, shrunk to fit the width;
// nothing when the font cannot be used.
void DrawLabel(gdImagePtr image, std::string_view label, int band, int color)
{
    // gd wants a writable NUL-terminated char pointer, so the view is copied and the constant font
    // path is cast.
    std::string text(label);
    char *font = const_cast<char *>(kLabelFont);
    int box[8] = {}; // corners from lower left, anticlockwise, relative to the pen position
    if (text.empty()
        || gdImageStringFT(nullptr, box, color, font, kLabelPoints, 0, 0, 0, text.data())) {
        return;
    }
    // Glyphs scale with the point size, and so does the box.
    const double scale = std::min(1.0, double(kSide - 2 * kLabelMargin) / (box[2] - box[0]));
    const int width = static_cast<int>((box[2] - box[0]) * scale);
    const int height = static_cast<int>((box[1] - box[7]) * scale);
    // The text is centred vertically but raised 10 pixels, keeping it clear of the digit band at
    // the bottom. The band below reaches 6 pixels above and below the text.
    const int top = (kSide - height) / 2 - 10;
    gdImageFilledRectangle(image, 0, top - 6, kSide - 1, top + height + 6, band);
    // The pen sits on the baseline, so the scaled box offsets move it until the text's left edge
    // and top land at the centred position. box[7], the top's offset from the pen, is negative,
    // which puts the baseline below top.
    gdImageStringFT(image,
                    box,
                    color,
                    font,
                    kLabelPoints * scale,
                    0,
                    (kSide - width) / 2 - static_cast<int>(box[0] * scale),
                    top - static_cast<int>(box[7] * scale),
                    text.data());
}

} // namespace

void PrepareLabelFont()
{
    gdFontCacheSetup();
}

std::string DrawItemJpeg(long long id, std::string_view label)
{
    const std::uint64_t bits = Mix(id);
    const GdImage image(gdImageCreateTrueColor(kSide, kSide));
    if (!image) {
        throw std::runtime_error("image allocation failed");
    }
    const int background = gdImageColorAllocate(
            image.get(), Channel(bits, 0, 100), Channel(bits, 8, 100), Channel(bits, 16, 100));
    const int pattern = gdImageColorAllocate(
            image.get(), Channel(bits, 24, 20), Channel(bits, 32, 20), Channel(bits, 44, 20));
    const int white = gdImageColorAllocate(image.get(), 255, 255, 255);
    // Drawing order matters: background, then pattern, then label band, then digit band, each
    // covering what lies under it.
    gdImageFilledRectangle(image.get(), 0, 0, kSide - 1, kSide - 1, background);
    DrawPattern(image.get(), bits, pattern);
    DrawLabel(image.get(), label, pattern, white);

    std::string digits = std::to_string(id);
    // Keeps at most the last six digits so the band fits: id 12345678 shows 345678, and id 42
    // shows 42.
    digits = digits.substr(digits.size() > 6 ? digits.size() - 6 : 0);
    const gdFontPtr font = gdFontGetLarge();
    // gd's large built-in font is fixed-width, so the text width is the glyph width times the
    // digit count. The band spans 4 pixels more each side, from y 130 to 148, and the text starts
    // at y 132.
    const int width = font->w * static_cast<int>(digits.size());
    gdImageFilledRectangle(image.get(),
                           (kSide - width) / 2 - 4,
                           kSide - 30,
                           (kSide + width) / 2 + 4,
                           kSide - 12,
                           pattern);
    gdImageString(image.get(),
                  font,
                  (kSide - width) / 2,
                  kSide - 28,
                  reinterpret_cast<unsigned char *>(digits.data()),
                  white);
    int size = 0;
    // Encodes at quality 85; the buffer and its size go to TakeGdBytes, which yields the returned
    // string.
    void *data = gdImageJpegPtr(image.get(), &size, 85);
    return TakeGdBytes(data, size);
}

} // namespace velmora
