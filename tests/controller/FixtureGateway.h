#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A gateway of the test's own on 127.0.0.1 with fixed answers that the sandbox does not give:
// a seller lookup that skips, repeats and reorders sellers, a shop-link answer without shops, and
// links that are no web address. It serves a configuration document pointing every client at it
// and does not check signatures.
class FixtureGateway
{
public:
    // Shops by nick: the shop id and the link answered for it (empty: an answer without shops).
    struct Shop
    {
        std::string sid;
        std::string link;
    };

    FixtureGateway();
    ~FixtureGateway();
    FixtureGateway(const FixtureGateway &) = delete;
    FixtureGateway &operator=(const FixtureGateway &) = delete;

    std::string SiteRoot() const;

    static std::string ConfigPath() { return "config.xml"; }

    // The decoded parameters of every gateway request of that method, in order.
    std::vector<std::map<std::string, std::string>> RequestsOf(const std::string &method) const;

private:
    std::string ConfigDocument() const;
    static std::string Answer(const std::string &method,
                              const std::map<std::string, std::string> &params);

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> m_requests;
};
