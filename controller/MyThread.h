#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

// The search worker: runs one body on its own thread. The busy flag is 1 from construction until
// the body has returned (or thrown), which is the thread's last step. Destruction requests a stop
// and waits for the thread; a body that honours the stop token ends promptly.
class TMyThread
{
public:
    using Body = std::function<void(std::stop_token)>;

    TMyThread(std::atomic<int> &searching, Body body);
    ~TMyThread();
    TMyThread(const TMyThread &) = delete;
    TMyThread &operator=(const TMyThread &) = delete;

private:
    static void
    Execute(std::stop_token stop, std::atomic<int> &searching, const Body &body) noexcept;

    std::jthread m_thread;
};
