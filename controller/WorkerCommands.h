#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace velmora {

class MainWindowView;
class WorkerRuns;

// The commands that fetch on the worker like a search (a seller's shop link, the keyword link, a
// node's sub-categories): the busy state shows meanwhile, and a newer command, a search or
// closing the window drops what the fetch brings.
class WorkerCommands
{
public:
    WorkerCommands(MainWindowView &view, WorkerRuns &runs, const std::string &windowCaption);

    // `fetch` runs on the worker and returns the completion to post. False when it cannot start
    // now (during a search).
    bool StartCommand(std::function<int(const std::stop_token &)> fetch);
    // Main thread, from the command's completion: the window is given back.
    void EndCommand();
    // A search may start unless a search (not a command) runs; it takes over from a command.
    bool SearchMayStart() const;

    void TakenOverBySearch() { m_commandRunning = false; }

private:
    MainWindowView &m_view;
    WorkerRuns &m_runs;
    const std::string &m_windowCaption;
    bool m_commandRunning = false; // a command's fetch is the worker's latest run
};

} // namespace velmora
