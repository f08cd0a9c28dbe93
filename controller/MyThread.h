#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace velmora {

// The search worker, kept for the window's life so that a run starts without starting a thread.
// It runs the bodies handed to it one at a time. The busy flag is 1 from Run until the last body
// handed over has returned (or thrown), which is its run's last step. Each body gets a stop token
// of its own; a body handed over while another runs asks that one to stop and runs after it.
// Destruction requests the running body's stop, ends the thread and waits for it, so a body that
// honours its token ends promptly.
class TMyThread
{
public:
    using Body = std::function<void(std::stop_token)>;

    // Starts the thread, idle; throws when no thread can be started.
    explicit TMyThread(std::atomic<int> &searching);
    ~TMyThread();
    TMyThread(const TMyThread &) = delete;
    TMyThread &operator=(const TMyThread &) = delete;

    // Hands the body to the worker and sets the busy flag. A body still running is asked to stop;
    // one handed over and not yet started is dropped.
    void Run(Body body);
    // Asks the running body, if any, to stop.
    void StopRunning();
    // Returns once the body handed over last has returned.
    void WaitIdle();

private:
    void Execute(const std::stop_token &threadStop) noexcept;

    std::atomic<int> &m_searching;
    std::mutex m_mutex;
    // A plain condition variable: condition_variable_any, which can wait on a stop token, holds a
    // mutex of its own while it notifies, and the woken thread, which needs it too, then waits for
    // it a second time; that doubled the worker's wake-up at every search (about 80 us here).
    std::condition_variable m_changed;
    Body m_next;                // handed over, not yet taken
    std::stop_source m_runStop; // of the body handed over last
    std::jthread m_thread;      // last: it uses the members above
};

} // namespace velmora
