#pragma once

#include "sandbox/SandboxServer.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct CommandLine
{
    SandboxOptions options;
    bool help = false;
};

// Reads velmora-sandbox's arguments (without the program name). Options take their value as
// the next argument or after "="; fault flags name a method by its service name, or "all" for
// every method. Raises std::invalid_argument with a message naming the bad argument.
CommandLine ParseCommandLine(const std::vector<std::string> &args);

std::string_view UsageText();

} // namespace velmora
