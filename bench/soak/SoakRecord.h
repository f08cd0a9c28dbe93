#pragma once

#include "bench/ProcessTreeSample.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace velmora {

// The figures of a soak: the click-to-paint times of the searches that showed a results page,
// the searches that did not, and the memory of the process tree sampled along the way: its peak,
// and its growth from an early search to the last. The growth is read off the least-squares line
// through every sample from the early search on, so that the engine's garbage collection, which
// moves single samples by several percent either way, does not decide it.
class SoakRecord
{
public:
    // cacheBoundMib: the most that the browser's cache of pictures may hold, which the memory
    // may grow by besides its share of growth.
    SoakRecord(int searches, int earlySearch, double cacheBoundMib);

    void AddSearch(bool shown, double clickToPaintMs, int itemRows);
    void AddMemory(int search, const ProcessTreeSample &sample);

    int Failed() const { return m_failed; }

    // key=value lines; times in milliseconds, memory in MiB, growth in percent.
    void Print(std::FILE *out) const;

private:
    int m_searches;
    int m_earlySearch;
    double m_cacheBoundMib;
    int m_failed = 0;
    int m_emptyPages = 0;
    std::vector<double> m_clickToPaintMs;

    struct Point
    {
        double search = 0;
        double rssKib = 0;
        double pssKib = 0;
    };

    std::vector<Point> m_trend; // the samples from the early search on
    std::size_t m_lastProcesses = 0;
    long m_peakRssKib = 0;
    long m_peakPssKib = 0;
};

} // namespace velmora
