#include "sandbox/ItemPicture.h"

#include "sandbox/GdImage.h"

#include <gdfontl.h>

#include <cstdint>

namespace {

constexpr int kSide = 160;

std::uint64_t Mix(long long id)
{
    auto x = static_cast<std::uint64_t>(id) + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

int Channel(std::uint64_t bits, int shift, int low)
{
    return low + static_cast<int>((bits >> shift) & 0x7F);
}

void DrawPattern(gdImagePtr image, std::uint64_t bits, int color)
{
    const int step = 12 + static_cast<int>((bits >> 40) % 16);
    switch ((bits >> 36) % 3) {
    case 0:
        for (int x = -kSide; x < kSide; x += step) {
            gdImageLine(image, x, kSide, x + kSide, 0, color);
        }
        break;
    case 1:
        for (int r = step; r < kSide * 3 / 2; r += step) {
            gdImageArc(image, kSide / 2, kSide / 2, r, r, 0, 360, color);
        }
        break;
    default:
        for (int y = step / 2; y < kSide; y += step) {
            for (int x = step / 2; x < kSide; x += step) {
                gdImageFilledEllipse(image, x, y, step / 2, step / 2, color);
            }
        }
        break;
    }
}

} // namespace

std::string DrawItemJpeg(long long id)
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
    const int label = gdImageColorAllocate(image.get(), 255, 255, 255);
    gdImageFilledRectangle(image.get(), 0, 0, kSide - 1, kSide - 1, background);
    DrawPattern(image.get(), bits, pattern);

    std::string digits = std::to_string(id);
    digits = digits.substr(digits.size() > 6 ? digits.size() - 6 : 0);
    const gdFontPtr font = gdFontGetLarge();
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
                  label);
    int size = 0;
    void *data = gdImageJpegPtr(image.get(), &size, 85);
    return TakeGdBytes(data, size);
}
