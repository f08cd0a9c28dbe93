#include "controller/MyThread.h"

#include <utility>

namespace velmora {

TMyThread::TMyThread(std::atomic<int> &searching)
    : m_searching(searching)
    , m_thread([this](const std::stop_token &stop) { Execute(stop); })
{}

TMyThread::~TMyThread()
{
    {
        // Under the lock, so that the idle wait cannot miss it between its test and its sleep.
        const std::lock_guard lock(m_mutex);
        m_runStop.request_stop();
        m_thread.request_stop();
    }
    m_changed.notify_all();
    m_thread.join();
}

void TMyThread::Run(Body body)
{
    std::stop_source runStop;
    {
        const std::lock_guard lock(m_mutex);
        m_runStop.request_stop();
        m_runStop = std::move(runStop);
        m_next = std::move(body);
        m_searching = 1;
    }
    m_changed.notify_all();
}

void TMyThread::StopRunning()
{
    const std::lock_guard lock(m_mutex);
    m_runStop.request_stop();
}

void TMyThread::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_next && m_searching == 0; });
}

void TMyThread::Execute(const std::stop_token &threadStop) noexcept
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_next || threadStop.stop_requested(); });
        if (!m_next) {
            return; // the thread's end was asked for, and no body waits
        }
        Body body = std::exchange(m_next, nullptr);
        const std::stop_token stop = m_runStop.get_token();
        lock.unlock();
        try {
            body(stop);
        } catch (...) {
            // The body reports its own failures; nothing may leave the thread.
        }
        body = nullptr; // what it holds goes before the run counts as ended
        lock.lock();
        m_searching = m_next ? 1 : 0;
        m_changed.notify_all();
    }
}

} // namespace velmora
