// Runs a command and samples the memory of its whole process tree (the command and every
// process below it, such as the browser engine's helper processes) every 20 ms from /proc.
// Prints the peaks of the summed resident set size and of the summed proportional set size.
//
//   velmora_tree_memory COMMAND [ARGUMENTS...]
//
// Output, one line, in KiB: peak_rss_kib=N peak_pss_kib=N samples=N processes=N exit=N

#include "bench/ProcessTreeSample.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: velmora_tree_memory COMMAND [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::perror("velmora_tree_memory: exec");
        ::_exit(127);
    }
    long peakRss = 0;
    long peakPss = 0;
    long samples = 0;
    std::set<pid_t> seen;
    int status = 0;
    for (;;) {
        const ProcessTreeSample sample = SampleProcessTree(child);
        peakRss = std::max(peakRss, sample.rssKib);
        peakPss = std::max(peakPss, sample.pssKib);
        seen.insert(sample.processes.begin(), sample.processes.end());
        ++samples;
        if (::waitpid(child, &status, WNOHANG) == child) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("peak_rss_kib=%ld peak_pss_kib=%ld samples=%ld processes=%zu exit=%d\n",
                peakRss,
                peakPss,
                samples,
                seen.size(),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
