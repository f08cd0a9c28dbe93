/*
 * Runs the demo program as a child process, with its output and error in one nonblocking pipe, and
 * gathers everything it writes into m_text. Output and ReadUntil drain the pipe through Read. Stop
 * ends the child with SIGTERM and waits on its pidfd for a bounded time. The destructor kills and
 * reaps the child whenever Stop did not reap it.
 */
#include "tests/app/DemoProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace velmora {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

DemoProgram::DemoProgram(const std::vector<std::string> &options)
{
    std::array<int, 2> output{};
    // On failure no child starts and m_pid stays -1, so the destructor kills nothing.
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        return;
    }
    m_output.Reset(output[0]);
    // O_CLOEXEC keeps this end out of the executed program except as the child's stdout and
    // stderr, since dup2 clears the flag on the copies.
    FileDescriptor writeEnd(output[1]);
    std::vector<std::string> words{VELMORA_PROGRAM_EXECUTABLE};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char *> arguments;
    // The pointers point into words, which stays alive until execv runs in the child.
    for (std::string &word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(writeEnd.Get(), STDOUT_FILENO);
        ::dup2(writeEnd.Get(), STDERR_FILENO);
        ::execv(arguments.front(), arguments.data());
        ::_exit(127);
    }
    // The pidfd becomes readable once the child ends, which lets Stop bound its wait with poll.
    m_process.Reset(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
    ::fcntl(m_output.Get(), F_SETFL, O_NONBLOCK);
}

DemoProgram::~DemoProgram()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

const std::string &DemoProgram::Output()
{
    Read(milliseconds(0));
    return m_text;
}

bool DemoProgram::ReadUntil(const std::function<bool(const std::string &)> &done,
                            milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done(m_text)) {
        if (Clock::now() >= deadline || !Read(milliseconds(100))) {
            return done(m_text);
        }
    }
    return true;
}

int DemoProgram::Stop()
{
    ::kill(m_pid, SIGTERM);
    pollfd ended{m_process.Get(), POLLIN, 0};
    // A child that outlasts the limit keeps m_pid set, so the destructor still kills and reaps it.
    if (::poll(&ended, 1, static_cast<int>(milliseconds(kGenerousLimit).count())) != 1) {
        return -1;
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    return status;
}

bool DemoProgram::Read(milliseconds wait)
{
    pollfd ready{m_output.Get(), POLLIN, 0};
    // A timeout or a poll error counts as output still open.
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // Reads until the nonblocking pipe is empty (-1) or ended (0), so got is 0 only once every
    // writer has closed it.
    while ((got = ::read(m_output.Get(), buffer.data(), buffer.size())) > 0) {
        m_text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return got != 0;
}

} // namespace velmora
