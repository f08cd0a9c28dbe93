#pragma once

#include "checker/CheckSettings.h"

#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// Exit statuses of velmora-check.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFailed = 1;
inline constexpr int kBadCommandLine = 2;

// velmora-check as a whole: reads the arguments (without the program name) over the build's
// settings, runs the check and writes its report to `out`; a bad command line is told on `err`.
// Returns the exit status.
int RunCheckProgram(const std::vector<std::string> &args,
                    const CheckSettings &defaults,
                    std::ostream &out,
                    std::ostream &err);

} // namespace velmora
