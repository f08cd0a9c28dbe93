/*
 * Converts UTF-8 text to GBK with iconv, collecting its output in 4096-byte rounds and writing "?"
 * for each input byte it cannot convert.
 */
#include "sandbox/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace velmora {

namespace {

struct IconvCloser
{
    void operator()(void *handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

} // namespace

std::string Utf8ToGbk(std::string_view utf8)
{
    iconv_t raw = iconv_open("GBK", "UTF-8");
    // iconv_open reports failure as (iconv_t)-1, not null.
    if (raw == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("GBK conversion is not available");
    }
    const std::unique_ptr<void, IconvCloser> handle(raw);

    std::string out;
    // iconv advances a non-const char pointer, so the view is first copied into a buffer.
    std::string input(utf8);
    char *in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char *outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(raw, &in, &inLeft, &outPointer, &outLeft);
        // What this round wrote is kept before the error check; on E2BIG the loop simply runs
        // again with an emptied buffer.
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An unconvertible or broken sequence: write "?" and go on after its first byte.
            out += '?';
            ++in;
            --inLeft;
        }
    }
    return out;
}

} // namespace velmora
