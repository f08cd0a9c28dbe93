#pragma once

#include "tests/faults/FaultKinds.h"
#include "tests/support/Dialects.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A fault kind the sandbox gives a method's answers in a dialect only where the program does not
// look, so that it would show nothing of the fault.
struct UnreachableFault
{
    std::string method;
    std::string kind;
};

// What the fault suite meets of a dialect beyond its DialectRow: the format of the shop link's
// answers, the configuration template the sandbox serves, and the faults it cannot show. Every
// other method the window calls answers XML wherever it is called.
struct FaultDialect
{
    Dialect dialect;
    std::string shopLinkFormat; // xml or json
    std::string_view configTemplate;
    std::vector<UnreachableFault> unreachable;
};

// The entry of the row's dialect; raises std::logic_error for a dialect it lacks.
const FaultDialect &FaultDialectOf(const DialectRow &row);

// The fault kinds the sandbox gives the method's answers in the row's dialect, where they come in
// that format ("xml" or "json"), save those it gives only where the program does not look.
std::vector<FaultKind>
FaultKindsFor(const DialectRow &row, const std::string &method, std::string_view format);

// The name of a case in the row's dialect, as the cases of every dialect stand side by side.
std::string InDialect(const DialectRow &row, const std::string &caseName);

} // namespace velmora
