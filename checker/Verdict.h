#pragma once

#include <string>
#include <vector>

namespace velmora {

// What a step of the check found: whether it passed, the outcome in a few words, and for a
// failure what the publisher must do about it.
struct Verdict
{
    bool passed = true;
    std::string outcome;
    std::vector<std::string> advice;
};

} // namespace velmora
