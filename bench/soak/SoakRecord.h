#pragma once

#include "bench/ProcessTreeSample.h"

#include <cstdio>
#include <optional>
#include <vector>

// The figures of a soak: the click-to-paint times of the searches that showed a results page,
// the searches that did not, and the memory of the process tree sampled along the way, its
// growth taken from an early search (once the caches have filled) to the last.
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
    std::optional<ProcessTreeSample> m_early;
    std::optional<ProcessTreeSample> m_last;
    long m_peakRssKib = 0;
    long m_peakPssKib = 0;
};
