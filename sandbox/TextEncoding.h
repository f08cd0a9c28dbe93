#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The text in the GBK encoding; a character GBK cannot hold becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

} // namespace velmora
