#pragma once

#include "controller/SearchConstants.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace velmora {

class MainWindowView;
class TMyThread;

// The completions of the workers' other runs, numbered after the two search messages: the
// start-up fetch, a link fetched for opening (a seller's shop or the keyword page), a node's
// sub-categories and the top-level categories.
inline constexpr int kStartUpDone = WM_SEARCH_FAILED + 1;
inline constexpr int kLinkFetched = WM_SEARCH_FAILED + 2;
inline constexpr int kChildrenFetched = WM_SEARCH_FAILED + 3;
inline constexpr int kTopLevelFetched = WM_SEARCH_FAILED + 4;

// A worker of the window's logic and the hand-over of its runs' completions: each run is
// numbered, posts its completion to the main thread, and only the completion of the latest run
// is delivered there, once the worker has finished that run's last step. Closing stops the running
// run and joins the worker; nothing reaches the view afterwards.
class WorkerRuns
{
public:
    // Main thread: what a delivered completion does, with its message and its run's number.
    using Delivery = std::function<void(int message, std::uint64_t run)>;
    // Worker thread: one run's body, with its stop token and its number.
    using Body = std::function<void(std::stop_token, std::uint64_t)>;

    WorkerRuns(MainWindowView &view, Delivery delivery);
    ~WorkerRuns();
    WorkerRuns(const WorkerRuns &) = delete;
    WorkerRuns &operator=(const WorkerRuns &) = delete;

    // Hands the next run to the worker, started on first use; false when it cannot start.
    bool Start(Body body);
    // Worker thread: posts the run's completion; never after Close.
    void Post(int message, std::uint64_t run) noexcept;
    // Drops every completion still on its way and asks the running run to stop.
    void DropPending();
    // Returns once the run handed over last has returned.
    void WaitIdle();
    // Stops the running run promptly (its transfer is abandoned) and joins the worker.
    void Close();

    // 1 from a run's hand-over (main thread) until its last step (worker thread).
    bool Busy() const { return m_searching != 0; }

private:
    void Deliver(int message, std::uint64_t run);

    MainWindowView &m_view;
    const Delivery m_delivery;
    std::atomic<int> m_searching{0};
    // Counts the runs started; a completion of an earlier run than the last one is stale.
    std::uint64_t m_run = 0;
    // Completions hold a weak reference: one that arrives after destruction does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Guards posting against destruction: once closing, the worker no longer calls the view.
    std::mutex m_postMutex;
    bool m_closing = false;
    std::unique_ptr<TMyThread> m_worker;
};

} // namespace velmora
