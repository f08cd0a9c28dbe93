#include "bench/floor/PaintProbe.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPollMs = 4;
constexpr int kGiveUpMs = 60000;
// A results page (it always has the pager's "next" link) whose document has painted.
constexpr auto kResultsPainted = "document.querySelector('a[href=\"http://next/\"]') !== null"
                                 " && performance.getEntriesByName('first-contentful-paint')"
                                 ".length > 0";

} // namespace

PaintProbe::PaintProbe()
{
    m_clock.start();
}

void PaintProbe::Watch(QWebEnginePage *page)
{
    m_page = page;
    QTimer::singleShot(kGiveUpMs, this, [] {
        std::fputs("no results page was painted\n", stderr);
        ::_exit(1);
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_loadFinishedMs = m_clock.elapsed();
        if (!m_polling) {
            m_polling = true;
            Poll();
        }
    });
}

void PaintProbe::Poll()
{
    if (m_done || !m_page) {
        return;
    }
    // The callback may run after the page is gone: it holds nothing of the caller's stack.
    // The program's page runs no script of its own: ask in the application's world.
    m_page->runJavaScript(QString::fromLatin1(kResultsPainted),
                          QWebEngineScript::ApplicationWorld,
                          [this](const QVariant &painted) {
                              if (m_done) {
                                  return;
                              }
                              if (painted.toBool()) {
                                  Painted();
                              } else {
                                  QTimer::singleShot(kPollMs, this, [this] { Poll(); });
                              }
                          });
}

void PaintProbe::Painted()
{
    m_done = true;
    std::printf("load_finished_ms=%lld first_paint_ms=%lld\n",
                static_cast<long long>(m_loadFinishedMs),
                static_cast<long long>(m_clock.elapsed()));
    std::fflush(stdout);
    if (m_holdMs <= 0) {
        ::_exit(0);
    }
    QTimer::singleShot(m_holdMs, [] { ::_exit(0); });
}
