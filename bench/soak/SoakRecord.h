#pragma once

#include "bench/ProcessTreeSample.h"

#include <cstddef>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

// The figures of a soak: the click-to-paint times of the searches that showed a results page,
// the searches that did not, and the memory of the process tree sampled along the way: its peak,
// and its growth from an early search to the last. The memory at a search is the median of the
// last few samples up to it, so that one sample taken amid the engine's garbage collection does
// not decide the growth.
class SoakRecord
{
public:
    SoakRecord(int searches, int earlySearch);

    void AddSearch(bool shown, double clickToPaintMs, int itemRows);
    void AddMemory(int search, const ProcessTreeSample &sample);

    int Failed() const { return m_failed; }

    // key=value lines; times in milliseconds, memory in MiB, growth in percent.
    void Print(std::FILE *out) const;

private:
    int m_searches;
    int m_earlySearch;
    int m_failed = 0;
    int m_emptyPages = 0;
    std::vector<double> m_clickToPaintMs;

    struct Memory
    {
        long rssKib = 0;
        long pssKib = 0;
    };

    static constexpr std::size_t kSamplesPerPoint = 5;
    static Memory Median(const std::deque<ProcessTreeSample> &samples);

    std::deque<ProcessTreeSample> m_recent; // the last kSamplesPerPoint samples
    std::optional<Memory> m_early;
    long m_peakRssKib = 0;
    long m_peakPssKib = 0;
};
