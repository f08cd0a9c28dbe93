/*
 * Times the start-up of one page. The clock starts at construction, and each loadFinished
 * overwrites the recorded load time. A ResultsPageWatch calls Painted once the results page has
 * painted, which prints both times and ends the process with _exit, either at once or after the
 * hold. A 60-second timer exits with status 1 if no paint comes.
 */
#include "bench/floor/PaintProbe.h"

#include "bench/floor/ResultsPageWatch.h"

#include <QTimer>
#include <QWebEnginePage>

#include <unistd.h>

#include <cstdio>

namespace velmora {

namespace {

constexpr int kGiveUpMs = 60000;

} // namespace

PaintProbe::PaintProbe()
{
    m_clock.start();
}

void PaintProbe::Watch(QWebEnginePage *page)
{
    QTimer::singleShot(kGiveUpMs, this, [] {
        std::fputs("no results page was painted\n", stderr);
        ::_exit(1);
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_loadFinishedMs = m_clock.elapsed();
    });
    // The watch's constructor makes the page its parent, so the page owns it and no delete is
    // needed here.
    new ResultsPageWatch(page, [this](int) { Painted(); });
}

void PaintProbe::Painted()
{
    std::printf("load_finished_ms=%lld first_paint_ms=%lld\n",
                static_cast<long long>(m_loadFinishedMs),
                static_cast<long long>(m_clock.elapsed()));
    // _exit skips the flushing of stdio buffers, so without this the printed line could be lost
    // when stdout is a pipe.
    std::fflush(stdout);
    if (m_holdMs <= 0) {
        ::_exit(0);
    }
    QTimer::singleShot(m_holdMs, [] { ::_exit(0); });
}

} // namespace velmora
