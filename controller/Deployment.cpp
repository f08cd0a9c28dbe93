/*
 * Overlays the CA file named by the environment onto a deployment; an unset or empty variable
 * changes nothing.
 */
#include "controller/Deployment.h"

#include <cstdlib>

namespace velmora {

Deployment WithEnvironment(Deployment deployment)
{
    if (const char *caFile = std::getenv(std::string(kCaFileVariable).c_str()); caFile && *caFile) {
        deployment.caFile = caFile;
    }
    return deployment;
}

} // namespace velmora
