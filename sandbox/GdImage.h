#pragma once

#include <gd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {

// One owner for a libgd image.
struct GdImageDeleter
{
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};

using GdImage = std::unique_ptr<gdImage, GdImageDeleter>;

// Copies the encoder's buffer out and frees it.
inline std::string TakeGdBytes(void *data, int size)
{
    if (!data) {
        throw std::runtime_error("image encoding failed");
    }
    const std::unique_ptr<void, void (*)(void *)> owner(data, &gdFree);
    return std::string(static_cast<const char *>(data), static_cast<std::size_t>(size));
}

} // namespace velmora
