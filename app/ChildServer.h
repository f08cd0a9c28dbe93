#pragma once

#include <QObject>
#include <QProcess>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A server program that a demo runs for itself on a free port of 127.0.0.1 (its sandbox, its
// relay). Start() runs the program and takes the port it names on its first line only once the
// caller's proof says that what serves there is that program: the program never talks to a server
// it did not start, so whatever else listens on a port of this machine cannot pass for it. The
// server stops when this object goes; the kernel stops it when the program ends in any other way
// (a crash, a signal).
class ChildServer final : public QObject
{
    Q_OBJECT

public:
    // Returns an empty string when the server proved to serve on `port`, or the reason why not.
    using Proof = std::function<std::string(int port)>;

    // `role` names the server in the reasons given to the user ("sandbox", "relay").
    ChildServer(std::string role,
                std::filesystem::path program,
                std::chrono::milliseconds startLimit);
    ~ChildServer() override;

    // Runs the program with `arguments` and `input` on its standard input, which then ends.
    // Returns an empty string once the server serves, or the reason, for the user, why it could
    // not be started (it is then not running). Call it on the thread that lives as long as the
    // program: the kernel's stop is tied to the thread that started the server.
    std::string Start(const std::vector<std::string> &arguments,
                      const Proof &prove,
                      std::string_view input = {});

    // The server's process while this object runs it, otherwise 0.
    pid_t ProcessId() const { return static_cast<pid_t>(m_process.processId()); }

    // The port it serves on, once proven; 0 before.
    int Port() const { return m_port; }

    // Stops the server, or reaps it when it has ended by itself.
    void Stop();

    // The program of that name installed beside the running program.
    static std::filesystem::path BesideThisProgram(std::string_view name);

signals:
    // The started server ended without being asked to: its port may be anybody's now.
    void Ended();

private:
    std::string WaitForPort(int &port);
    std::string WhyItEnded() const;
    void PassOnOutput();

    std::string m_role;
    std::filesystem::path m_program;
    std::chrono::milliseconds m_startLimit;
    QProcess m_process;
    int m_port = 0; // the port it serves on, once proven
};

} // namespace velmora
