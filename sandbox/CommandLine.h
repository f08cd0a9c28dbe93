#pragma once

#include "sandbox/SandboxServer.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

struct CommandLine
{
    SandboxOptions options;
    bool help = false;
    // The fault flags that named a method, each with its flag, checked against the dialect once
    // every argument is read.
    std::vector<std::pair<std::string, std::string>> namedMethods;
};

// Reads velmora-sandbox's arguments (without the program name). Options take their value as
// the next argument or after "="; fault flags name a method of the dialect by its service name,
// or "all" for every method of the dialect. Raises std::invalid_argument with a message naming
// the bad argument.
CommandLine ParseCommandLine(const std::vector<std::string> &args);

std::string_view UsageText();

} // namespace velmora
