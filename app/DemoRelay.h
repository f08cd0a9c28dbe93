#pragma once

#include "app/ChildServer.h"
#include "controller/Deployment.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace velmora {

// The publisher's relay in front of a demo's sandbox, run by the program for its own window, so
// that a publisher sees on one machine a program that holds no secret: the relay is handed the
// sandbox's private document on its standard input (the secret is never written to a file nor
// shown), serves the public document at the same path and signs the window's requests for the
// sandbox's gateway. It runs as a ChildServer, on plain http on 127.0.0.1 as a relay behind a
// publisher's web server does, and stops when this object goes. Plain http proves nothing of who
// answers, so its port is taken once the relay's process is seen to hold the listening socket.
class DemoRelay
{
public:
    DemoRelay(std::filesystem::path program, std::chrono::milliseconds startLimit);

    // Starts the relay in front of the sandbox that `onSandbox` (a DemoDeployment) runs on: it
    // takes the document from the sandbox's site root, trusting the sandbox's authority, and
    // forwards to the sandbox's gateway. Returns an empty string once the relay serves, or the
    // reason, for the user, why it could not be started. Call it on the thread that lives as
    // long as the program.
    std::string Start(const Deployment &onSandbox);

    // The relay's site root, "http://127.0.0.1:<port>/"; empty before it serves.
    std::string SiteRoot() const;

    pid_t ProcessId() const { return m_server.ProcessId(); }

    // Tells by its signal Ended when the started relay ends by itself.
    const ChildServer &Server() const { return m_server; }

    void Stop() { m_server.Stop(); }

    // The relay program installed beside the running program (its own package installs it).
    static std::filesystem::path BesideThisProgram();

private:
    std::filesystem::path m_program;
    ChildServer m_server;
};

} // namespace velmora
