#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace velmora {

// The search worker, kept for the window's life so that a run starts without starting a thread.
// It runs the bodies handed to it one at a time. The busy flag is 1 from Run until the body has
// returned (or thrown), which is the run's last step. Each body gets a stop token of its own;
// destruction requests the running body's stop, ends the thread and waits for it, so a body that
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

    // Hands the body to the worker and sets the busy flag. Only while the flag is 0.
    void Run(Body body);
    // Returns once the body handed over last has returned.
    void WaitIdle();

private:
    void Execute(const std::stop_token &threadStop) noexcept;

    std::atomic<int> &m_searching;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    Body m_next;                // handed over, not yet taken
    std::stop_source m_runStop; // of the body handed over last
    std::jthread m_thread;      // last: it uses the members above
};

} // namespace velmora
