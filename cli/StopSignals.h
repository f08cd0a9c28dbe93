#pragma once

#include <csignal>

namespace velmora {

// Blocks SIGINT and SIGTERM in this thread and every thread started after it, so that only a
// program's wait for them (sigwait on the set returned) receives them.
sigset_t BlockStopSignals();

} // namespace velmora
