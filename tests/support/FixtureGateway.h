#pragma once

#include "controller/Deployment.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A gateway of the test's own on 127.0.0.1 with fixed answers that the sandbox does not give:
// a seller lookup that skips, repeats and reorders sellers, a shop-link answer without shops, and
// links that are no web address. It serves a configuration document pointing every client at it
// and does not check signatures. A test can hold the answers of a method at the gate until it
// lets them through, or delay them.
class FixtureGateway : public LoopbackServer
{
public:
    // Stands for the configuration document where a method is asked for.
    static constexpr const char *kConfigDocument = "configuration document";

    FixtureGateway();

    std::string SiteRoot() const;

    static std::string ConfigPath() { return "config.xml"; }

    // A deployment on this gateway: its configuration document, its web address, and badges on
    // an image host of their own (rank.example).
    Deployment DeploymentHere() const;

    // The decoded parameters of every gateway request of that method, in order.
    std::vector<std::map<std::string, std::string>> RequestsOf(const std::string &method) const;
    // How many of them were answered; a held or delayed request counts once its answer is given.
    std::size_t AnswersOf(const std::string &method) const;

    // From now on the method's answers wait at the gate, which this closes.
    void HoldAnswersOf(const std::string &method);
    // From now on the method's answers come after the delay, or at once when the server stops.
    void DelayAnswersOf(const std::string &method, std::chrono::milliseconds delay);

private:
    struct State;

    // Shared with the routes, which the server may still run while this part is destroyed.
    std::shared_ptr<State> m_state;
};

} // namespace velmora
