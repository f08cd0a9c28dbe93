#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// A small HTTP server on 127.0.0.1 and an ephemeral port for tests. It answers every GET with
// what the test sets, byte for byte (never compressed on its own), or with the handler of a route
// the test gives for the request's path, and records the request targets it saw. A handler can hold
// its answer at the server's gate until the test lets it through; every wait of the server ends
// when the server stops.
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
        // When above zero: the body goes out one byte at a time, each after this pause, so that
        // no read waits long while the whole answer takes long.
        std::chrono::milliseconds trickle{0};
        // When not empty: sent as the Content-Encoding, the body being encoded so already.
        std::string contentEncoding{};
    };

    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    LoopbackServer();
    // Stops the server: every held or pausing handler returns first.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::string BaseUrl() const;

    void SetAnswer(Answer answer);
    void SetBody(std::string body);
    std::vector<std::string> Targets() const;

    // From now on, GETs of exactly this path are answered by the handler, on a server thread.
    void Route(std::string path, Handler handler);

    // The gate. While it is closed, a handler that calls PassGate waits there until the test
    // lets it through.
    void CloseGate();
    void OpenGate(); // lets every held handler through and holds none after
    // Lets one handler through: one held now, or else the next to arrive.
    void ReleaseOne();
    std::size_t Held() const;
    // Waits until `count` handlers are held at the gate; false when the time is up first.
    bool WaitHeld(std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // For handlers: passes the gate, waiting while it is closed; false when the server stops
    // instead.
    bool PassGate();
    // For handlers: waits for the duration; false when the server stops first.
    bool Pause(std::chrono::milliseconds duration);

private:
    void Dispatch(const httplib::Request &request, httplib::Response &response);
    void SendSetAnswer(httplib::Response &response);

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    Answer m_answer;
    std::vector<std::string> m_targets;
    std::map<std::string, Handler> m_routes;
    bool m_gateClosed = false;
    std::size_t m_held = 0;
    std::size_t m_passes = 0; // handlers the test lets through a closed gate
};

} // namespace velmora
