#pragma once

#include "relay/AnswerCache.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct RelaySettings
{
    std::string address = "127.0.0.1";
    int port = 8470; // 0: a free port
    // Where shoppers' programs reach the relay ("https://relay.example.com/"); empty: the address
    // it listens on.
    std::string publicUrl;
    std::string documentPath; // where the public document is served; empty: the build's
    std::size_t cacheBytes = std::size_t{64} * 1024 * 1024;
    // A cache other than this process's memory (redis://HOST:PORT); empty: memory.
    std::string cacheAddress;
    double rate = 20; // requests per second per client address; 0: no limit
    double burst = 100;
    // Addresses whose X-Forwarded-For names the client (the publisher's web server).
    std::vector<std::string> trustedProxies;
    unsigned maxConnections = 1024;
    std::size_t maxWaiting = 256;
    std::chrono::seconds clientTimeout{10};
    std::chrono::milliseconds gatewayTimeout{3000};
    unsigned gatewayThreads = 8;
    std::string caFile; // extra authorities for the gateway's https
    // The gateway of the sections that name none; empty: the build's.
    std::string defaultGateway;
    bool accessLog = true;
    // Where the access log's lines go; none: standard error, for the journal.
    std::function<void(std::string_view line)> logLine;
};

// velmora-relay's HTTP service: the public document, the checked and signed requests at
// /router/rest, /healthz and /metrics. Listens before the constructor returns; raises
// std::runtime_error with a plain message when it cannot.
class RelayServer
{
public:
    RelayServer(const std::string &privateDocument, RelaySettings settings);
    ~RelayServer();
    RelayServer(const RelayServer &) = delete;
    RelayServer &operator=(const RelayServer &) = delete;

    int Port() const;
    std::string Url() const; // "http://127.0.0.1:<port>/"
    const std::string &PublicDocument() const;
    std::string DocumentUrl() const; // Url() and the document's path

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmora
