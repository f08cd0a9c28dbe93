#pragma once

#include "controller/Deployment.h"

#include <string>

namespace velmora {

// The deployment a demo build's window runs on. A demo build's values point at the sandbox's
// site root on the port of the deployment values; the window must use the sandbox the program
// started instead, wherever it serves. Every address that begins with the compiled site root
// (the site root itself, the web address, the gateway used while the document names none, the
// badges' base) is moved to `sandboxRoot`, keeping its path; an address set elsewhere stays.
Deployment DemoDeployment(Deployment compiled, const std::string &sandboxRoot);

} // namespace velmora
