#pragma once

#include "controller/Deployment.h"

#include <string>
#include <string_view>

namespace velmora {

// A word the marketplace's item search always finds plenty of.
inline constexpr std::string_view kDefaultKeyword = "连衣裙";

// What the check runs with: the deployment values the program would carry (the site root, the
// configuration path, the affiliate nick and the read time-out are used) and the keyword of the
// ordinary use it plays through.
struct CheckSettings
{
    Deployment deployment;
    std::string keyword = std::string(kDefaultKeyword);
};

} // namespace velmora
