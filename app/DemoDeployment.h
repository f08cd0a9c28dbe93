#pragma once

#include "controller/Deployment.h"

#include <string>

namespace velmora {

// The deployment a demo build's window runs on. A demo build's values point at the sandbox's
// site root on the port of the deployment values; the window must use the sandbox the program
// started instead, wherever it serves and over https. Every address that begins with the
// compiled site root (the site root itself, the web address, the gateway used while the document
// names none, the badges' base) is moved to `sandboxRoot`, keeping its path; an address set
// elsewhere stays. The window trusts the authority of the sandbox's run (`sandboxCaFile`) and no
// other extra one: whatever the environment named is for a publisher's servers, which a demo never
// uses.
Deployment DemoDeployment(Deployment compiled,
                          const std::string &sandboxRoot,
                          const std::string &sandboxCaFile);

// The deployment of a demo's window behind its relay (`relayRoot`), from the one on its sandbox:
// the configuration document and every request go through the relay, which holds the secret;
// the web address, the badges and the trusted authority stay the sandbox's.
Deployment DemoRelayDeployment(Deployment onSandbox, const std::string &relayRoot);

} // namespace velmora
