#pragma once

#include "checker/CheckSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct CheckCommandLine
{
    CheckSettings settings;
    bool quiet = false;
    bool help = false;
};

// Reads velmora-check's arguments (without the program name) over the settings it was built
// with. Options take their value as the next argument or after "=". Raises std::invalid_argument
// with a message naming the bad argument.
CheckCommandLine ParseCheckCommandLine(const std::vector<std::string> &args,
                                       CheckSettings defaults);

std::string UsageText(const CheckSettings &defaults);

} // namespace velmora
