/*
 * Finds a parameter route by name, checking every sent name before any gateway name, so a
 * sent-name match anywhere wins.
 */
#include "config/RequestVocabulary.h"

#include <algorithm>

namespace velmora {

const ParameterRoute *RequestVocabulary::Find(std::string_view name) const
{
    for (const auto member : {&ParameterRoute::sentName, &ParameterRoute::gatewayName}) {
        const auto found = std::ranges::find(parameters, name, member);
        if (found != parameters.end()) {
            return &*found;
        }
    }
    return nullptr;
}

} // namespace velmora
