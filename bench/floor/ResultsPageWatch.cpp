#include "bench/floor/ResultsPageWatch.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace velmora {

namespace {

constexpr int kPollMs = 4;
// How soon a watch that found no results page looks again when no load has finished meanwhile.
constexpr int kLookAgainMs = 50;

// null: no loaded results page; otherwise whether it has painted and its item rows. A results
// page always has the pager's "next" link; readyState is "complete" once its load event fired.
constexpr auto kResultsPageState =
        "(document.readyState === 'complete'"
        " && document.querySelector('a[href=\"http://next/\"]') !== null && (%1))"
        " ? {painted: performance.getEntriesByName('first-contentful-paint').length > 0,"
        "    rows: document.querySelectorAll('div.mydiv').length}"
        " : null";

} // namespace

ResultsPageWatch::ResultsPageWatch(QWebEnginePage *page, Shown shown, const QString &extraCondition)
    : QObject(page)
    , m_page(page)
    , m_shown(std::move(shown))
    , m_script(QString::fromLatin1(kResultsPageState)
                       .arg(extraCondition.isEmpty() ? QStringLiteral("true") : extraCondition))
{
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (m_asking) {
            m_loadedWhileAsking = true;
        } else if (m_armed) {
            Ask();
        }
    });
}

void ResultsPageWatch::Rearm()
{
    m_armed = true;
    if (!m_asking) {
        Ask();
    }
}

void ResultsPageWatch::Ask()
{
    m_asking = true;
    m_loadedWhileAsking = false;
    // A pending callback still runs, empty, when the page goes: it must not outlive the watch.
    m_page->runJavaScript(m_script,
                          QWebEngineScript::ApplicationWorld,
                          [watch = QPointer<ResultsPageWatch>(this)](const QVariant &state) {
                              if (watch) {
                                  watch->Answered(state);
                              }
                          });
}

void ResultsPageWatch::Answered(const QVariant &state)
{
    m_asking = false;
    if (!m_armed) {
        return;
    }
    const QVariantMap page = state.toMap();
    if (page.value(QStringLiteral("painted")).toBool()) {
        m_armed = false;
        m_shown(page.value(QStringLiteral("rows")).toInt());
    } else if (!page.isEmpty()) {
        QTimer::singleShot(kPollMs, this, [this] {
            if (m_armed && !m_asking) {
                Ask();
            }
        });
    } else if (m_loadedWhileAsking) {
        // The answer may have come from the document that the new load replaced.
        Ask();
    } else {
        // A load that starts while another is under way ends without a loadFinished of its own:
        // the engine reports the two as one load, finished when the first one is. So the
        // document that takes the place of the one found here may never be announced.
        QTimer::singleShot(kLookAgainMs, this, [this] {
            if (m_armed && !m_asking) {
                Ask();
            }
        });
    }
}

} // namespace velmora
