#pragma once

#include "controller/Deployment.h"
#include "harness/TemporaryFile.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/Dialects.h"
#include "tests/support/LoopbackServer.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// The sandbox marketplace in a row's dialect, its gateway reached through a gate of the test's
// own: the answers of one method wait at the gate, closed from the start, until the test lets
// them through (LoopbackServer's gate); every other request passes at once. The sandbox serves
// its dialect's template with the gate as the gateway's address.
class GatedSandbox
{
public:
    GatedSandbox(const DialectRow &row, const std::string &heldMethod);
    ~GatedSandbox();
    GatedSandbox(const GatedSandbox &) = delete;
    GatedSandbox &operator=(const GatedSandbox &) = delete;

    // A deployment on the sandbox, which serves its configuration document, pages and badges.
    Deployment DeploymentHere() const;

    // The decoded parameters of every request of the held method, in order of arrival at the
    // gate, and how many of them were answered.
    std::vector<std::map<std::string, std::string>> HeldRequests() const;
    std::size_t HeldAnswers() const;

    LoopbackServer &Gate() { return m_gate; }

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::unique_ptr<TemporaryFile> m_document;
    std::unique_ptr<SandboxServer> m_sandbox;
    // Last, so that it stops first: no request is on its way to the sandbox when that stops.
    LoopbackServer m_gate;
};

} // namespace velmora
