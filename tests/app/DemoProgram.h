#pragma once

#include "app/FileDescriptor.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The demo program as a shopper starts it, on Qt's offscreen platform, with its standard output
// and error (where its sandbox and relay write too) in one pipe that the test reads. It is killed
// when the test leaves early; its sandbox and relay then stop with it.
class DemoProgram
{
public:
    // Only bounds a broken case (the browser engine's start included); it measures nothing.
    static constexpr std::chrono::seconds kGenerousLimit{60};

    explicit DemoProgram(const std::vector<std::string> &options);
    ~DemoProgram();

    DemoProgram(const DemoProgram &) = delete;
    DemoProgram &operator=(const DemoProgram &) = delete;

    pid_t Pid() const { return m_pid; }

    // All it (and its servers) wrote so far.
    const std::string &Output();

    // Reads its output until `done` holds or `limit` passes; returns whether it held.
    bool ReadUntil(const std::function<bool(const std::string &)> &done,
                   std::chrono::milliseconds limit = kGenerousLimit);

    // Sends SIGTERM and returns its wait status, or -1 when it did not end within the limit.
    int Stop();

private:
    // Reads what has come within `wait`; false once the output has ended.
    bool Read(std::chrono::milliseconds wait);

    pid_t m_pid = -1;
    FileDescriptor m_process;
    FileDescriptor m_output;
    std::string m_text;
};

} // namespace velmora
