#include "checker/PlainHttpWarning.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora {

bool IsPlainHttp(std::string_view address)
{
    constexpr std::string_view kScheme = "http://";
    return address.size() >= kScheme.size()
            && std::ranges::equal(address.substr(0, kScheme.size()), kScheme, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
}

void WarnOfPlainHttp(std::vector<StepReport> &steps, const std::vector<StepAddress> &addresses)
{
    for (StepReport &step : steps) {
        if (step.result == StepResult::Skipped || step.result == StepResult::Off) {
            continue;
        }
        const auto found = std::ranges::find(addresses, step.step, &StepAddress::step);
        if (found != addresses.end() && IsPlainHttp(found->address)) {
            step.warnings.push_back(found->address
                                    + " is plain http: " + std::string(kPlainHttpWarning));
        }
    }
}

} // namespace velmora
