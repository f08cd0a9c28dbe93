#pragma once

#include <sys/types.h>

#include <set>

namespace velmora {

// The memory of a process and of every process below it (such as the browser engine's helper
// processes), summed from /proc at one moment, in KiB.
struct ProcessTreeSample
{
    long rssKib = 0; // resident set sizes (VmRSS)
    long pssKib = 0; // proportional set sizes (smaps_rollup's Pss): shared pages counted once
    std::set<pid_t> processes;
};

// A process that ends while it is read counts with what was read of it.
ProcessTreeSample SampleProcessTree(pid_t root);

} // namespace velmora
