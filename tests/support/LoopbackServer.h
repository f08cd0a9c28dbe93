#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 and an ephemeral port for tests: it answers every GET with
// what the test sets, records the request targets it saw, and can stall until it is destroyed.
class LoopbackServer
{
public:
    struct Answer
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml";
        bool stall = false; // hold the answer back until the server stops
        // When larger than the body: announced as the Content-Length, and the connection closes
        // after the body, so that the transfer ends unfinished.
        std::size_t announcedLength = 0;
    };

    LoopbackServer()
    {
        m_server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            Answer answer;
            {
                std::lock_guard lock(m_mutex);
                m_targets.push_back(request.target);
                answer = m_answer;
            }
            if (answer.stall) {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_stopping; });
                return;
            }
            response.status = answer.status;
            if (answer.announcedLength > answer.body.size()) {
                response.set_content_provider(
                        answer.announcedLength,
                        answer.contentType,
                        [body = answer.body](
                                std::size_t offset, std::size_t, httplib::DataSink &sink) {
                            // Refusing to go on after the body drops the connection.
                            return offset < body.size()
                                    && sink.write(body.data() + offset, body.size() - offset);
                        });
                return;
            }
            response.set_content(answer.body, answer.contentType);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the loop running for ever.
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LoopbackServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }

    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void SetAnswer(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }

    void SetBody(std::string body) { SetAnswer({200, std::move(body)}); }

    std::vector<std::string> Targets() const
    {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    Answer m_answer;
    std::vector<std::string> m_targets;
};
