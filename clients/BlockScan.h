#pragma once

#include "clients/LoadWatch.h"

#include <cstddef>
#include <string_view>

namespace velmora {

// Sixteen bytes, compared at once where the machine can: the checks of a text look at every byte.
inline constexpr std::ptrdiff_t kBlockBytes = 16;
using Block = unsigned char __attribute__((vector_size(kBlockBytes)));

// Walks the text for a check: each whole block of sixteen bytes that `plain` clears is skipped at
// once; the rest of a block that it does not clear is walked by `checkedLength`, which raises on
// what the check refuses and returns the length of what it passed (it may run past the block's
// end, as an escape does). The watch is told of the work stretch by stretch.
template <class Plain, class CheckedLength>
void ScanByBlocks(std::string_view text, LoadWatch &watch, Plain plain, CheckedLength checkedLength)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    while (p < end) {
        const unsigned char *const stretchBegin = p;
        const unsigned char *const stretchEnd =
                static_cast<std::size_t>(end - p) > LoadWatch::kConsultEvery
                ? p + LoadWatch::kConsultEvery
                : end;
        while (p < stretchEnd) {
            if (end - p >= kBlockBytes && plain(p)) {
                p += kBlockBytes;
                continue;
            }
            // The rest of the block one step at a time: the bytes that failed the test come in
            // runs, where testing each next block would fail again.
            const unsigned char *const blockEnd = end - p > kBlockBytes ? p + kBlockBytes : end;
            while (p < blockEnd) {
                p += checkedLength(p, end);
            }
        }
        watch.Advance(static_cast<std::size_t>(p - stretchBegin));
    }
}

} // namespace velmora
