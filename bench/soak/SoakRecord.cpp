/*
 * Collects the soak's search outcomes and process-tree memory samples, and prints them as
 * key=value lines. AddSearch and AddMemory are called while the soak runs, and Print is called
 * once at the end. Print derives everything from what those two kept: nearest-rank percentiles of
 * the sorted click-to-paint times, and the peaks of RSS and PSS. When at least two samples exist
 * from the early search on, it also fits a least-squares line through them and reports growth in
 * MiB and percent between that line's ends.
 */
#include "bench/soak/SoakRecord.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double> &sorted, double percent)
{
    if (sorted.empty()) {
        return 0;
    }
    // The rank is 1-based and rounds up. With 10 values, percent 50 gives rank 5 (the fifth
    // value), and percent 99 gives ceil(9.9) = 10, the largest value.
    const auto rank = static_cast<std::size_t>(
            std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    // The clamp keeps percent 0 from indexing before the first value, and keeps percents above 100
    // inside the vector.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double Mib(double kib)
{
    return kib / 1024.0;
}

double GrowthPercent(double from, double to)
{
    // A start of zero or below reports 0 growth instead of dividing by it.
    return from > 0 ? 100.0 * (to - from) / from : 0;
}

// The least-squares line through the points (x, y), as its values at first and last.
struct Line
{
    double atFirst = 0;
    double atLast = 0;
};

// Each point supplies its search as x, and `y` picks the memory figure to fit, so one routine
// serves both RSS and PSS. The line is returned as its values at `first` and `last`, because the
// caller reads growth between those two searches.
template <typename Points, typename Y>
Line FitLine(const Points &points, Y y, double first, double last)
{
    const auto n = static_cast<double>(points.size());
    double meanX = 0;
    double meanY = 0;
    for (const auto &point : points) {
        // The means are summed term by term over n. n is never zero here, because Print calls this
        // only with two or more points.
        meanX += point.search / n;
        meanY += y(point) / n;
    }
    double covariance = 0;
    double variance = 0;
    for (const auto &point : points) {
        covariance += (point.search - meanX) * (y(point) - meanY);
        variance += (point.search - meanX) * (point.search - meanX);
    }
    // If every point sits at one search, the variance is zero; the slope is then 0 and the line
    // lies flat at the mean.
    const double slope = variance > 0 ? covariance / variance : 0;
    // The line passes through (meanX, meanY). For example, the samples (100, 500) and (200, 700)
    // give meanX 150, meanY 600, covariance 10000, variance 5000 and slope 2, so atFirst is 500
    // and atLast is 700.
    return {meanY + slope * (first - meanX), meanY + slope * (last - meanX)};
}

} // namespace

SoakRecord::SoakRecord(int searches, int earlySearch, double cacheBoundMib)
    : m_searches(searches)
    , m_earlySearch(earlySearch)
    , m_cacheBoundMib(cacheBoundMib)
{
    // Room is reserved for every search. Failed searches push nothing, so fewer slots may be used.
    m_clickToPaintMs.reserve(static_cast<std::size_t>(searches));
}

void SoakRecord::AddSearch(bool shown, double clickToPaintMs, int itemRows)
{
    // A failed search adds no time, so the percentiles and the maximum cover shown pages only.
    if (!shown) {
        ++m_failed;
        return;
    }
    m_clickToPaintMs.push_back(clickToPaintMs);
    // A shown page without item rows still contributes its time, and is also counted on its own.
    if (itemRows == 0) {
        ++m_emptyPages;
    }
}

void SoakRecord::AddMemory(int search, const ProcessTreeSample &sample)
{
    // The peaks take every sample, including those before the early search.
    m_peakRssKib = std::max(m_peakRssKib, sample.rssKib);
    m_peakPssKib = std::max(m_peakPssKib, sample.pssKib);
    m_lastProcesses = sample.processes.size();
    // Only samples from the early search on enter the trend, so the warm-up stays out of the
    // growth figures.
    if (search >= m_earlySearch) {
        m_trend.push_back({static_cast<double>(search),
                           static_cast<double>(sample.rssKib),
                           static_cast<double>(sample.pssKib)});
    }
}

void SoakRecord::Print(std::FILE *out) const
{
    // A copy is sorted because Print is const and leaves the recorded order alone.
    std::vector<double> sorted = m_clickToPaintMs;
    std::sort(sorted.begin(), sorted.end());
    std::fprintf(out, "soak_searches=%d\n", m_searches);
    std::fprintf(out, "soak_failed=%d\n", m_failed);
    std::fprintf(out, "soak_pages_without_items=%d\n", m_emptyPages);
    std::fprintf(out, "soak_median_ms=%.0f\n", Percentile(sorted, 50));
    std::fprintf(out, "soak_p99_ms=%.0f\n", Percentile(sorted, 99));
    std::fprintf(out, "soak_max_ms=%.0f\n", sorted.empty() ? 0 : sorted.back());
    std::fprintf(out, "soak_peak_rss_mib=%.0f\n", Mib(static_cast<double>(m_peakRssKib)));
    std::fprintf(out, "soak_peak_pss_mib=%.0f\n", Mib(static_cast<double>(m_peakPssKib)));
    std::fprintf(out, "soak_cache_bound_mib=%.0f\n", m_cacheBoundMib);
    // With fewer than two trend samples no line can be fitted. In that case every line from
    // soak_early_search through soak_processes is left out.
    if (m_trend.size() >= 2) {
        // The growth is read off the fitted line at the first and last trend searches, not off the
        // raw samples there, so a single outlying sample sets neither end.
        const double first = m_trend.front().search;
        const double last = m_trend.back().search;
        const Line rss = FitLine(
                m_trend, [](const Point &point) { return point.rssKib; }, first, last);
        const Line pss = FitLine(
                m_trend, [](const Point &point) { return point.pssKib; }, first, last);
        std::fprintf(out, "soak_early_search=%d\n", m_earlySearch);
        std::fprintf(out, "soak_memory_samples=%zu\n", m_trend.size());
        std::fprintf(out, "soak_early_rss_mib=%.0f\n", Mib(rss.atFirst));
        std::fprintf(out, "soak_last_rss_mib=%.0f\n", Mib(rss.atLast));
        std::fprintf(out, "soak_rss_growth_pct=%.1f\n", GrowthPercent(rss.atFirst, rss.atLast));
        std::fprintf(out, "soak_rss_growth_mib=%.1f\n", Mib(rss.atLast - rss.atFirst));
        std::fprintf(out, "soak_early_pss_mib=%.0f\n", Mib(pss.atFirst));
        std::fprintf(out, "soak_last_pss_mib=%.0f\n", Mib(pss.atLast));
        std::fprintf(out, "soak_pss_growth_pct=%.1f\n", GrowthPercent(pss.atFirst, pss.atLast));
        std::fprintf(out, "soak_pss_growth_mib=%.1f\n", Mib(pss.atLast - pss.atFirst));
        std::fprintf(out, "soak_processes=%zu\n", m_lastProcesses);
    }
}

} // namespace velmora
