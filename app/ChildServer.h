#pragma once

#include "app/FileDescriptor.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A server program that a demo runs for itself on a free port of 127.0.0.1 (its sandbox, its
// relay). Start() runs the program and takes the port it names on its first line only once the
// listener there is proven to be that process's own: the program never talks to a server it did
// not start, so whatever else listens on a port of this machine cannot pass for it. The server
// stops when this object goes; the kernel stops it when the program ends in any other way (a
// crash, a signal).
class ChildServer
{
public:
    // `role` names the server in the reasons given to the user ("sandbox", "relay").
    ChildServer(std::string role,
                std::filesystem::path program,
                std::chrono::milliseconds startLimit);
    ~ChildServer();

    ChildServer(const ChildServer &) = delete;
    ChildServer &operator=(const ChildServer &) = delete;

    // Runs the program with `arguments` and `input` on its standard input (nothing when empty),
    // which ends once all of it is written. Returns an empty string once the server listens, or
    // the reason, for the user, why it could not be started (it is then not running). Call it on
    // the thread that lives as long as the program: the kernel's stop is tied to the thread that
    // started the server.
    std::string Start(const std::vector<std::string> &arguments, std::string_view input = {});

    // The server's process while this object runs it, otherwise 0.
    pid_t ProcessId() const { return m_pid; }

    // The server's process as a pidfd (-1 while none runs): it turns readable when the process
    // ends, after which its port may be anybody's.
    int ProcessFd() const { return m_process.Get(); }

    // The port it listens on, once proven; 0 before.
    int Port() const { return m_port; }

    // Stops the server, or reaps it when it has ended by itself.
    void Stop();

    // The program of that name installed beside the running program.
    static std::filesystem::path BesideThisProgram(std::string_view name);

private:
    std::string Launch(const std::vector<std::string> &arguments, bool takesInput);
    std::string WaitUntilListening(std::string_view input);
    bool OwnsListener(int port) const;
    std::string Reap();

    std::string m_role;
    std::filesystem::path m_program;
    std::chrono::milliseconds m_startLimit;
    pid_t m_pid = 0;
    int m_port = 0;           // the port it serves on, once proven
    FileDescriptor m_process; // the server's process, as a pidfd
    FileDescriptor m_output;  // its standard output: its first line names its port
    FileDescriptor m_input;   // its standard input, until all of the input is written
};

} // namespace velmora
