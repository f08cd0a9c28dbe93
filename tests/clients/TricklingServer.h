#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

// An HTTP server on 127.0.0.1 and an ephemeral port whose every answer trickles in: one byte
// every `pause`, so that no read waits long, until `bytes` have gone out or the server stops.
class TricklingServer
{
public:
    TricklingServer(std::chrono::milliseconds pause, std::size_t bytes)
    {
        m_server.Get(".*", [this, pause, bytes](const httplib::Request &, httplib::Response &r) {
            r.set_chunked_content_provider(
                    "text/xml", [this, pause, bytes](std::size_t offset, httplib::DataSink &sink) {
                        if (m_stopping || offset >= bytes) {
                            sink.done();
                            return true;
                        }
                        std::this_thread::sleep_for(pause);
                        return sink.write("x", 1);
                    });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~TricklingServer()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    TricklingServer(const TricklingServer &) = delete;
    TricklingServer &operator=(const TricklingServer &) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::atomic<bool> m_stopping = false;
    int m_port = 0;
    std::thread m_thread;
};
