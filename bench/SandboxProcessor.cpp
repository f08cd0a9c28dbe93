/*
 * Gives a benchmark's sandbox a processor of its own. ProcessorForSandbox picks the
 * highest-numbered processor in this thread's affinity mask. ThreadsStartedOn saves the current
 * mask, pins the calling thread to that processor, and restores the saved mask on destruction, but
 * only if the pinning succeeded.
 */
#include "bench/SandboxProcessor.h"

#include <stdexcept>
#include <string>

namespace velmora {

std::optional<int> ProcessorForSandbox()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Fewer than two allowed processors means none: otherwise the sandbox would take the only one.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
        return std::nullopt;
    }
    // The search goes from the top down. With processors 0 to 3 allowed, for example, it returns
    // 3.
    for (int processor = CPU_SETSIZE - 1; processor >= 0; --processor) {
        if (CPU_ISSET(processor, &allowed)) {
            return processor;
        }
    }
    return std::nullopt;
}

ThreadsStartedOn::ThreadsStartedOn(std::optional<int> processor)
{
    if (!processor) {
        return;
    }
    CPU_ZERO(&m_before);
    if (sched_getaffinity(0, sizeof m_before, &m_before) != 0) {
        throw std::runtime_error("the processors this thread may run on cannot be read");
    }
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(*processor, &only);
    if (sched_setaffinity(0, sizeof only, &only) != 0) {
        throw std::runtime_error("this thread cannot be bound to processor "
                                 + std::to_string(*processor));
    }
    // m_bound is set only after both calls have succeeded, so a throw leaves the mask as it was
    // and the destructor does nothing.
    m_bound = true;
}

ThreadsStartedOn::~ThreadsStartedOn()
{
    if (m_bound) {
        sched_setaffinity(0, sizeof m_before, &m_before);
    }
}

} // namespace velmora
