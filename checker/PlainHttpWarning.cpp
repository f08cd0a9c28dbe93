/*
 * Adds a plain-http warning, naming the address, to each step that ran and whose address
 * IsPlainHttp accepts.
 */
#include "checker/PlainHttpWarning.h"

#include <algorithm>
#include <string>

namespace velmora {

void WarnOfPlainHttp(std::vector<StepReport> &steps, const std::vector<StepAddress> &addresses)
{
    for (StepReport &step : steps) {
        if (step.result == StepResult::Skipped || step.result == StepResult::Off) {
            continue;
        }
        // Matched by step name, first address only; a step with none gets no warning.
        const auto found = std::ranges::find(addresses, step.step, &StepAddress::step);
        if (found != addresses.end() && IsPlainHttp(found->address)) {
            step.warnings.push_back(found->address
                                    + " is plain http: " + std::string(kPlainHttpWarning));
        }
    }
}

} // namespace velmora
