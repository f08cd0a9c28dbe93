#pragma once

#include <optional>
#include <string_view>

namespace velmora {

// The gateway's vocabulary: the six methods of 2010 with their XML answers, or today's affiliate
// methods, which answer XML or JSON, from the same catalogue.
enum class Dialect {
    Of2010,
    Today,
};

// "2010" or "today", as the command line names them.
std::string_view DialectName(Dialect dialect);
std::optional<Dialect> DialectNamed(std::string_view name);

} // namespace velmora
