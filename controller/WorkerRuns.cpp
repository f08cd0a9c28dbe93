#include "controller/WorkerRuns.h"

#include "controller/MainWindowView.h"
#include "controller/MyThread.h"

#include <utility>

namespace velmora {

WorkerRuns::WorkerRuns(MainWindowView &view, Delivery delivery)
    : m_view(view)
    , m_delivery(std::move(delivery))
{}

WorkerRuns::~WorkerRuns()
{
    Close();
}

bool WorkerRuns::Start(Body body)
{
    const std::uint64_t run = ++m_run;
    try {
        if (!m_worker) {
            m_worker = std::make_unique<TMyThread>(m_searching);
        }
        m_worker->Run([body = std::move(body), run](std::stop_token stop) {
            body(std::move(stop), run);
        });
    } catch (...) {
        return false;
    }
    return true;
}

void WorkerRuns::Post(int message, std::uint64_t run) noexcept
{
    try {
        const std::lock_guard lock(m_postMutex);
        if (m_closing) {
            return;
        }
        std::weak_ptr<int> alive = m_alive;
        m_view.PostToMainThread([this, alive = std::move(alive), message, run] {
            if (alive.lock()) {
                Deliver(message, run);
            }
        });
    } catch (...) {
        // Nothing can be handed back; the busy flag is still cleared by the worker.
    }
}

void WorkerRuns::Deliver(int message, std::uint64_t run)
{
    if (run != m_run) {
        return; // a newer run has started since; its own completion gives the window back
    }
    // The worker posts its completion just before its last step, which clears the busy flag:
    // the window is given back only once that step is done, or a click made at once would find
    // the run still busy and start nothing.
    WaitIdle();
    m_delivery(message, run);
}

void WorkerRuns::DropPending()
{
    ++m_run;
    if (m_worker) {
        m_worker->StopRunning();
    }
}

void WorkerRuns::WaitIdle()
{
    if (m_worker) {
        m_worker->WaitIdle();
    }
}

void WorkerRuns::Close()
{
    {
        const std::lock_guard lock(m_postMutex);
        m_closing = true;
    }
    m_worker.reset(); // requests the stop, which abandons the running transfer, and joins
    m_alive.reset();
}

} // namespace velmora
