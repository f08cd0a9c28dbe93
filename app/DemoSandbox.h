#pragma once

#include "app/FileDescriptor.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace velmora {

// The bundled sandbox marketplace of a demo build. Start() makes sure something answers on the
// sandbox's port on 127.0.0.1, starting the sandbox program when nothing does; the sandbox it
// started stops when this object goes, and the kernel stops it when the program dies in any
// other way (a crash, a signal). A sandbox that answered already (scripts/run.sh starts one) is
// left alone.
class DemoSandbox
{
public:
    DemoSandbox(std::filesystem::path program, int port, std::chrono::milliseconds startLimit);
    ~DemoSandbox();

    DemoSandbox(const DemoSandbox &) = delete;
    DemoSandbox &operator=(const DemoSandbox &) = delete;

    // Returns an empty string once the port answers, or the reason, for the user, why the sandbox
    // could not be started (it is then not running). Call it on the thread that lives as long as
    // the program: the kernel's stop is tied to the thread that started the sandbox.
    std::string Start();

    // The sandbox's process while this object runs it, otherwise 0.
    pid_t ProcessId() const { return m_pid; }

    // The sandbox program installed beside the running program.
    static std::filesystem::path BesideThisProgram();

private:
    std::string Launch();
    std::string WaitUntilListening();
    std::string Reap();
    void Stop();

    std::filesystem::path m_program;
    int m_port;
    std::chrono::milliseconds m_startLimit;
    pid_t m_pid = 0;
    FileDescriptor m_process; // the sandbox's process, as a pidfd
    FileDescriptor m_output;  // its standard output: its first line says it listens
};

} // namespace velmora
