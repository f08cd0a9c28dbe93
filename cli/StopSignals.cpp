/*
 * Blocks the two stop signals for the calling thread and returns the blocked set.
 */
#include "cli/StopSignals.h"

#include <pthread.h>

namespace velmora {

sigset_t BlockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

} // namespace velmora
