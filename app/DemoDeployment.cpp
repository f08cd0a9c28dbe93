/*
 * Rewrites a demo build's compiled deployment for the sandbox the program started, and then for
 * the relay in front of it, each time on a copy taken by value.
 */
#include "app/DemoDeployment.h"

namespace velmora {

Deployment DemoDeployment(Deployment compiled,
                          const std::string &sandboxRoot,
                          const std::string &sandboxCaFile)
{
    // Kept apart because siteRoot itself changes in the loop, and the addresses after it must
    // still be matched against the compiled root.
    const std::string compiledRoot = compiled.siteRoot;
    for (std::string *address : {&compiled.siteRoot,
                                 &compiled.webAddress,
                                 &compiled.gatewayUrl,
                                 &compiled.rankImageBase}) {
        if (address->starts_with(compiledRoot)) {
            address->replace(0, compiledRoot.size(), sandboxRoot);
        }
    }
    compiled.caFile = sandboxCaFile;
    return compiled;
}

Deployment DemoRelayDeployment(Deployment onSandbox, const std::string &relayRoot)
{
    onSandbox.siteRoot = relayRoot;
    onSandbox.gatewayUrl = relayRoot + "router/rest";
    return onSandbox;
}

} // namespace velmora
