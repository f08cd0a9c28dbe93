// StripTags on arbitrary text: it must end, never grow the text, and leave no "<...>" pair.

#include "clients/TaobaokeItem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace velmora {} // namespace velmora

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string stripped = StripTags(text);
    if (stripped.size() > text.size()) {
        std::abort();
    }
    const std::size_t open = stripped.find('<');
    if (open != std::string::npos && stripped.find('>', open) != std::string::npos) {
        std::abort();
    }
    return 0;
}
