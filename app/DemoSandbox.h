#pragma once

#include "app/ChildServer.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// The bundled sandbox marketplace of a demo build, run by the program for its own window as a
// ChildServer on a free port of 127.0.0.1. Each program has a sandbox of its own, which stops when
// this object goes; the kernel stops it when the program ends in any other way (a crash, a
// signal).
//
// The sandbox serves https, with a certificate from an authority that it makes with fresh keys at
// every start and whose keys never leave its process. It writes that authority's certificate into
// a folder of this run, which only this user can enter (CaFile); trusting that file trusts this
// run's sandbox and nothing else. That is also the proof that the port it names is its own: the
// port is taken once a TLS handshake there, trusting that file alone, succeeds, so whatever else
// listens on a port of this machine (another user's server on the port of the deployment values,
// say) cannot pass for it. The folder goes when the sandbox stops, whether it was asked to or
// ended by itself.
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

    // Tells by its signal Ended when the started sandbox ends by itself, after which its port may
    // be anybody's.
    const ChildServer &Server() const { return m_server; }

    // The address of the started sandbox's site root, "https://127.0.0.1:<port>/"; empty before.
    std::string SiteRoot() const;

    // The PEM file of the authority that issued the started sandbox's certificate; empty before.
    std::string CaFile() const;

    // The base64 SHA-256 of the public key (SubjectPublicKeyInfo) of the certificate that the
    // started sandbox serves, as the browser engine's list of keys to take names them; empty
    // before. The key is as fresh and as private to the run as its authority's.
    std::string ServedKeyHash() const;

    // Stops the sandbox, or reaps it when it has ended by itself, and removes its folder; going
    // does the same.
    void Stop();

    // The sandbox program installed beside the running program.
    static std::filesystem::path BesideThisProgram();

private:
    std::string AuthorityFile() const;
    std::string MakeFolder();
    std::string Launch();
    std::string ProveServing(int port);
    void RemoveFolder();

    std::vector<std::string> m_arguments;
    std::chrono::milliseconds m_startLimit;
    ChildServer m_server;
    bool m_serving = false;         // started, and its authority's certificate is there
    std::filesystem::path m_folder; // private to this user; holds the authority's certificate
    std::string m_servedKeyHash;
};

} // namespace velmora
