#include "bench/soak/SoakRecord.h"

#include <algorithm>
#include <cmath>

namespace {

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double> &sorted, double percent)
{
    if (sorted.empty()) {
        return 0;
    }
    const auto rank = static_cast<std::size_t>(
            std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double Mib(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

double GrowthPercent(long from, long to)
{
    return from > 0 ? 100.0 * static_cast<double>(to - from) / static_cast<double>(from) : 0;
}

} // namespace

SoakRecord::SoakRecord(int searches, int earlySearch)
    : m_searches(searches)
    , m_earlySearch(earlySearch)
{
    m_clickToPaintMs.reserve(static_cast<std::size_t>(searches));
}

void SoakRecord::AddSearch(bool shown, double clickToPaintMs, int itemRows)
{
    if (!shown) {
        ++m_failed;
        return;
    }
    m_clickToPaintMs.push_back(clickToPaintMs);
    if (itemRows == 0) {
        ++m_emptyPages;
    }
}

void SoakRecord::AddMemory(int search, const ProcessTreeSample &sample)
{
    m_peakRssKib = std::max(m_peakRssKib, sample.rssKib);
    m_peakPssKib = std::max(m_peakPssKib, sample.pssKib);
    m_recent.push_back(sample);
    if (m_recent.size() > kSamplesPerPoint) {
        m_recent.pop_front();
    }
    if (search == m_earlySearch) {
        m_early = Median(m_recent);
    }
}

SoakRecord::Memory SoakRecord::Median(const std::deque<ProcessTreeSample> &samples)
{
    std::vector<long> rss;
    std::vector<long> pss;
    for (const ProcessTreeSample &sample : samples) {
        rss.push_back(sample.rssKib);
        pss.push_back(sample.pssKib);
    }
    const auto median = [](std::vector<long> &values) {
        if (values.empty()) {
            return 0L;
        }
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    return {median(rss), median(pss)};
}

void SoakRecord::Print(std::FILE *out) const
{
    std::vector<double> sorted = m_clickToPaintMs;
    std::sort(sorted.begin(), sorted.end());
    std::fprintf(out, "soak_searches=%d\n", m_searches);
    std::fprintf(out, "soak_failed=%d\n", m_failed);
    std::fprintf(out, "soak_pages_without_items=%d\n", m_emptyPages);
    std::fprintf(out, "soak_median_ms=%.0f\n", Percentile(sorted, 50));
    std::fprintf(out, "soak_p99_ms=%.0f\n", Percentile(sorted, 99));
    std::fprintf(out, "soak_max_ms=%.0f\n", sorted.empty() ? 0 : sorted.back());
    std::fprintf(out, "soak_peak_rss_mib=%.0f\n", Mib(m_peakRssKib));
    std::fprintf(out, "soak_peak_pss_mib=%.0f\n", Mib(m_peakPssKib));
    if (m_early && !m_recent.empty()) {
        const Memory last = Median(m_recent);
        std::fprintf(out, "soak_early_search=%d\n", m_earlySearch);
        std::fprintf(out, "soak_early_rss_mib=%.0f\n", Mib(m_early->rssKib));
        std::fprintf(out, "soak_last_rss_mib=%.0f\n", Mib(last.rssKib));
        std::fprintf(
                out, "soak_rss_growth_pct=%.1f\n", GrowthPercent(m_early->rssKib, last.rssKib));
        std::fprintf(out, "soak_early_pss_mib=%.0f\n", Mib(m_early->pssKib));
        std::fprintf(out, "soak_last_pss_mib=%.0f\n", Mib(last.pssKib));
        std::fprintf(
                out, "soak_pss_growth_pct=%.1f\n", GrowthPercent(m_early->pssKib, last.pssKib));
        std::fprintf(out, "soak_processes=%zu\n", m_recent.back().processes.size());
    }
}
