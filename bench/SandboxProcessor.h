#pragma once

#include <sched.h>

#include <optional>

namespace velmora {

// The processor that a sandbox started by a benchmark gets to itself: the last one this thread
// may run on; none when it may run on only one.
std::optional<int> ProcessorForSandbox();

// While it lives, the calling thread runs on the processor alone, so the threads it starts
// meanwhile run there for their whole life; then the thread may run where it could before. With
// no processor it changes nothing.
class ThreadsStartedOn
{
public:
    explicit ThreadsStartedOn(std::optional<int> processor);
    ~ThreadsStartedOn();
    ThreadsStartedOn(const ThreadsStartedOn &) = delete;
    ThreadsStartedOn &operator=(const ThreadsStartedOn &) = delete;

private:
    cpu_set_t m_before{};
    bool m_bound = false;
};

} // namespace velmora
