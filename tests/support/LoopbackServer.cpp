#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora {

LoopbackServer::LoopbackServer()
{
    // The catch-all pattern sends every path to Dispatch, which does its own exact-path route
    // lookup and falls back to the set answer.
    m_server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        Dispatch(request, response);
    });
    // Answers go out at once on kept-alive connections, not after the peer's delayed ACK.
    m_server.set_tcp_nodelay(true);
    // Binding happens here, before the thread starts, so the port and BaseUrl are known as soon as
    // the constructor returns.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the loop running for ever.
    while (!m_server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Waking the parked handlers must come before stop and join: the listen loop ends only after
    // its worker threads finish, and a handler still waiting on m_changed would keep join from
    // returning.
    m_changed.notify_all();
    m_server.stop();
    m_thread.join();
}

std::string LoopbackServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LoopbackServer::SetAnswer(Answer answer)
{
    const std::lock_guard lock(m_mutex);
    // Requests already in SendSetAnswer keep the copy they took; only later requests see the new
    // answer.
    m_answer = std::move(answer);
}

void LoopbackServer::SetBody(std::string body)
{
    SetAnswer({200, std::move(body)});
}

std::vector<std::string> LoopbackServer::Targets() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it while server threads keep appending.
    return m_targets;
}

void LoopbackServer::Route(std::string path, Handler handler)
{
    const std::lock_guard lock(m_mutex);
    // A second Route for the same path replaces the first handler.
    m_routes[std::move(path)] = std::move(handler);
}

void LoopbackServer::CloseGate()
{
    const std::lock_guard lock(m_mutex);
    // No notify: closing the gate can only keep waiters waiting, never release one.
    m_gateClosed = true;
}

void LoopbackServer::OpenGate()
{
    {
        const std::lock_guard lock(m_mutex);
        m_gateClosed = false;
    }
    m_changed.notify_all();
}

void LoopbackServer::ReleaseOne()
{
    {
        const std::lock_guard lock(m_mutex);
        // Passes accumulate: two ReleaseOne calls before any handler arrives let the next two
        // through a closed gate.
        ++m_passes;
    }
    m_changed.notify_all();
}

std::size_t LoopbackServer::Held() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

bool LoopbackServer::WaitHeld(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Rechecked on each notify; PassGate notifies whenever m_held rises.
    return m_changed.wait_for(lock, timeout, [&] { return m_held >= count; });
}

bool LoopbackServer::PassGate()
{
    std::unique_lock lock(m_mutex);
    const auto through = [this] {
        return m_stopping || !m_gateClosed || m_passes > 0;
    };
    // A handler that can pass at once is never counted in m_held.
    if (!through()) {
        ++m_held;
        // Wakes WaitHeld so the test sees the new count.
        m_changed.notify_all();
        m_changed.wait(lock, through);
        --m_held;
    }
    // Stopping wins over an open gate or a banked pass.
    if (m_stopping) {
        return false;
    }
    // Passes are spent only while the gate is closed: with one pass banked, one handler goes
    // through and m_passes drops to 0, so the next waits. While the gate is open, passes stay
    // banked.
    if (m_gateClosed) {
        --m_passes;
    }
    return true;
}

bool LoopbackServer::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns true only when stopping became true, so the result is true when the whole
    // duration passed.
    return !m_changed.wait_for(lock, duration, [this] { return m_stopping; });
}

void LoopbackServer::Dispatch(const httplib::Request &request, httplib::Response &response)
{
    // The handler is copied under the lock and called after it is released, because PassGate and
    // Pause lock m_mutex themselves.
    Handler route;
    {
        const std::lock_guard lock(m_mutex);
        // The target keeps the query string; the route lookup uses the path alone.
        m_targets.push_back(request.target);
        if (const auto found = m_routes.find(request.path); found != m_routes.end()) {
            route = found->second;
        }
    }
    if (route) {
        route(request, response);
    } else {
        SendSetAnswer(response);
    }
}

void LoopbackServer::SendSetAnswer(httplib::Response &response)
{
    Answer answer;
    {
        std::unique_lock lock(m_mutex);
        // The copy keeps a later SetAnswer from changing a response that is being built.
        answer = m_answer;
        if (answer.stall) {
            // A stalled answer sets no status or body; its wait ends only at destruction.
            m_changed.wait(lock, [this] { return m_stopping; });
            return;
        }
    }
    response.status = answer.status;
    if (!answer.contentEncoding.empty()) {
        response.set_header("Content-Encoding", answer.contentEncoding);
    }
    // Providers of a known length: the library compresses the other answers when the client
    // offers a coding, which would hold a trickle back and change the bytes on the wire.
    const auto body = std::make_shared<const std::string>(std::move(answer.body));
    // The provider is called again at each new offset and writes one byte per call; a 3-byte body
    // with a 100 ms trickle takes about 300 ms, and a stop mid-way abandons the transfer.
    if (answer.trickle > std::chrono::milliseconds(0)) {
        response.set_content_provider(
                body->size(),
                answer.contentType,
                [this, body, pause = answer.trickle](
                        std::size_t offset, std::size_t, httplib::DataSink &sink) {
                    return Pause(pause) && sink.write(body->data() + offset, 1);
                });
        return;
    }
    // With a 10-byte body announced as 100, the first call writes 10 bytes and the call at offset
    // 10 returns false, so 90 bytes never arrive.
    if (answer.announcedLength > body->size()) {
        response.set_content_provider(
                answer.announcedLength,
                answer.contentType,
                [body](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                    // Refusing to go on after the body drops the connection.
                    return offset < body->size()
                            && sink.write(body->data() + offset, body->size() - offset);
                });
        return;
    }
    if (body->empty()) {
        response.set_content(std::string(), answer.contentType);
        return;
    }
    response.set_content_provider(
            body->size(),
            answer.contentType,
            [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                // Writes at most the requested length and never past the end of the body.
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
}

} // namespace velmora
