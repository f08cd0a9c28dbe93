/*
 * Looks up the fault suite's table entry for a row's dialect, and filters the general fault kinds
 * against that entry's unreachable list, so each dialect's tests get only faults the program would
 * notice. InDialect prefixes case names so every dialect's cases can stand side by side.
 */
#include "tests/faults/FaultDialects.h"

#include "sandbox/ConfigDocument.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora {

const FaultDialect &FaultDialectOf(const DialectRow &row)
{
    // Built once, on the first call; the lookup returns a reference into it, which stays valid for
    // the rest of the process.
    static const std::vector<FaultDialect> dialects{
            {Dialect::Of2010, "xml", ConfigTemplate(), {}},
            // The child element goes into the answer's first field, which in the link answer is
            // a row's seller_id: today's document reads only the row's link.
            {Dialect::Today,
             "json",
             TodayConfigTemplate(),
             {{"taobao.tbk.dg.general.link.convert", "ChildInField"}}},
    };
    const auto found = std::find_if(dialects.begin(), dialects.end(), [&](const FaultDialect &d) {
        return d.dialect == row.dialect;
    });
    // A dialect missing from the table stops the test with an exception.
    if (found == dialects.end()) {
        throw std::logic_error(std::string("no fault table for the dialect ") + row.name);
    }
    return *found;
}

std::vector<FaultKind>
FaultKindsFor(const DialectRow &row, const std::string &method, std::string_view format)
{
    const std::vector<UnreachableFault> &unreachable = FaultDialectOf(row).unreachable;
    std::vector<FaultKind> kinds;
    for (FaultKind &kind : FaultKindsFor(format)) {
        const bool reached = std::none_of(
                unreachable.begin(), unreachable.end(), [&](const UnreachableFault &u) {
                    // A kind is dropped only when a single entry matches both the method and the
                    // kind's name.
                    return u.method == method && u.kind == kind.name;
                });
        if (reached) {
            kinds.push_back(std::move(kind));
        }
    }
    return kinds;
}

std::string InDialect(const DialectRow &row, const std::string &caseName)
{
    return std::string(row.name) + "_" + caseName;
}

} // namespace velmora
