/*
 * Runs a command's fetch as a worker run, shows the busy state while it runs, and gives the window
 * back when its completion is taken. m_commandRunning marks that the latest run is a command, so a
 * search may still start over it.
 */
#include "controller/WorkerCommands.h"

#include "controller/MainWindowView.h"
#include "controller/SearchConstants.h"
#include "controller/WorkerRuns.h"

#include <utility>

namespace velmora {

WorkerCommands::WorkerCommands(MainWindowView &view,
                               WorkerRuns &runs,
                               const std::string &windowCaption)
    : m_view(view)
    , m_runs(runs)
    , m_windowCaption(windowCaption)
{}

bool WorkerCommands::SearchMayStart() const
{
    return !m_runs.Busy() || m_commandRunning;
}

bool WorkerCommands::StartCommand(std::function<int(const std::stop_token &)> fetch)
{
    if (!SearchMayStart()) {
        return false;
    }
    if (!m_runs.Start(
                [this, fetch = std::move(fetch)](const std::stop_token &stop, std::uint64_t run) {
                    // A fetch that throws posts kLinkFetched, the value set before the call.
                    int message = kLinkFetched;
                    try {
                        message = fetch(stop);
                    } catch (...) {
                        // What the fetch left stands for nothing fetched.
                    }
                    m_runs.Post(message, run);
                })) {
        return false;
    }
    // This is set only once the run has been handed over, so a failed start leaves the window as
    // it was.
    m_commandRunning = true;
    m_view.SetCaption(std::string(kSearchingCaption));
    m_view.SetControlsEnabled(false);
    return true;
}

void WorkerCommands::EndCommand()
{
    m_commandRunning = false;
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
}

} // namespace velmora
