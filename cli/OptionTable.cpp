#include "cli/OptionTable.h"

#include "common/CompilerWarnings.h"

namespace velmora {

// GCC 12 at -O3 takes this std::string concatenation for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

std::string UsageEntry(std::string_view name, std::string_view argument, std::string_view help)
{
    std::string entry = "  " + std::string(name);
    if (!argument.empty()) {
        entry += " " + std::string(argument);
    }
    entry.resize(std::max(entry.size() + 2, kHelpColumn), ' ');
    for (std::size_t start = 0; start <= help.size();) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        if (start > 0) {
            entry += "\n" + std::string(kHelpColumn, ' ');
        }
        entry += help.substr(start, end - start);
        start = end + 1;
    }
    return entry + "\n";
}

VELMORA_GCC_RESTORE

} // namespace velmora
