#include "controller/MyThread.h"

#include <utility>

TMyThread::TMyThread(std::atomic<int> &searching, Body body)
{
    searching = 1;
    try {
        m_thread = std::jthread([&searching, body = std::move(body)](std::stop_token stop) {
            Execute(std::move(stop), searching, body);
        });
    } catch (...) {
        searching = 0;
        throw;
    }
}

TMyThread::~TMyThread() = default; // std::jthread requests the stop and joins

void TMyThread::Execute(std::stop_token stop,
                        std::atomic<int> &searching,
                        const Body &body) noexcept
{
    try {
        body(std::move(stop));
    } catch (...) {
        // The body reports its own failures; nothing may leave the thread.
    }
    searching = 0;
}
