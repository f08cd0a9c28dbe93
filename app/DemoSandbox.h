#pragma once

#include "app/ChildServer.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// The bundled sandbox marketplace of a demo build, run by the program for its own window as a
// ChildServer: on a free port of 127.0.0.1 proven to be the sandbox's own, so that whatever else
// listens on a port of this machine (another user's server on the port of the deployment values,
// say) cannot pass for it. Each program has a sandbox of its own, which stops when this object
// goes; the kernel stops it when the program ends in any other way (a crash, a signal).
//
// The sandbox serves https, with a certificate from an authority that it makes with fresh keys at
// every start and whose key never leaves its process. It writes that authority's certificate into
// a folder of this run, which only this user can enter (CaFile); trusting that file trusts this
// run's sandbox and nothing else. The folder goes when the sandbox stops, whether it was asked to
// or ended by itself.
class DemoSandbox
{
public:
    // `arguments` go to the sandbox program besides the port it is told to take (its fault flags,
    // a configuration document of one's own).
    DemoSandbox(std::filesystem::path program,
                std::vector<std::string> arguments,
                std::chrono::milliseconds startLimit);
    ~DemoSandbox();

    DemoSandbox(const DemoSandbox &) = delete;
    DemoSandbox &operator=(const DemoSandbox &) = delete;

    // Returns an empty string once the sandbox serves, or the reason, for the user, why it could
    // not be started (it is then not running). Call it on the thread that lives as long as the
    // program: the kernel's stop is tied to the thread that started the sandbox.
    std::string Start();

    // The sandbox's process while this object runs it, otherwise 0.
    pid_t ProcessId() const { return m_server.ProcessId(); }

    // The sandbox's process as a pidfd (-1 while none runs): it turns readable when the process
    // ends, after which its port may be anybody's.
    int ProcessFd() const { return m_server.ProcessFd(); }

    // The address of the started sandbox's site root, "https://127.0.0.1:<port>/"; empty before.
    std::string SiteRoot() const;

    // The PEM file of the authority that issued the started sandbox's certificate; empty before.
    std::string CaFile() const;

    // Stops the sandbox, or reaps it when it has ended by itself, and removes its folder; going
    // does the same.
    void Stop();

    // The sandbox program installed beside the running program.
    static std::filesystem::path BesideThisProgram();

private:
    std::string AuthorityFile() const;
    std::string MakeFolder();
    std::string Launch();
    void RemoveFolder();

    std::vector<std::string> m_arguments;
    ChildServer m_server;
    bool m_serving = false;         // started, and its authority's certificate is there
    std::filesystem::path m_folder; // private to this user; holds the authority's certificate
};

} // namespace velmora
