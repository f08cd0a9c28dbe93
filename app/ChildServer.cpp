#include "app/ChildServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a server asked to stop may take before it is killed.
constexpr milliseconds kStopLimit{5000};
// Exit codes of the child before the server program runs.
constexpr int kProgramGone = 125;
constexpr int kExecFailed = 127;

// glibc 2.36 declares its pidfd wrappers without C linkage, so they are called directly.
int OpenProcessFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void SendSignal(const FileDescriptor &process, int signal)
{
    ::syscall(SYS_pidfd_send_signal, process.Get(), signal, nullptr, 0);
}

// The port a server names on its first line; 0 when the line is not one.
int PortNamed(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    int port = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), port);
    const bool whole = error == std::errc() && end == line.data() + line.size();
    return whole && port > 0 && port <= 65535 ? port : 0;
}

// How the kernel shows a listening socket on 127.0.0.1 and the port in /proc/<pid>/net/tcp: the
// address as the 32-bit value it holds in network order, in hexadecimal, then the port.
std::string LoopbackEntry(int port)
{
    std::array<char, 16> entry{};
    std::snprintf(entry.data(),
                  entry.size(),
                  "%08X:%04X",
                  static_cast<unsigned>(htonl(INADDR_LOOPBACK)),
                  static_cast<unsigned>(port));
    return entry.data();
}

std::string ErrorText(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

std::string DurationText(milliseconds duration)
{
    return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " s"
                                        : std::to_string(duration.count()) + " ms";
}

// A server that ends before it has read all of its input must not end the program with SIGPIPE:
// while this object lives, the signal stays pending on this thread, and it is dropped when the
// object goes.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        ::sigemptyset(&m_pipe);
        ::sigaddset(&m_pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }

    ~PipeSignalHeld()
    {
        sigset_t pending;
        ::sigpending(&pending);
        if (::sigismember(&pending, SIGPIPE) == 1 && ::sigismember(&m_before, SIGPIPE) == 0) {
            const timespec now{};
            ::sigtimedwait(&m_pipe, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }

    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_before{};
};

// Runs in the child between fork and exec, so only async-signal-safe calls. `input` is -1 for
// none.
[[noreturn]] void
BecomeServer(const char *program, char *const arguments[], pid_t parent, int input, int output)
{
    // The kernel stops the server when the program ends, however it ends; if the program has
    // gone already, it must not start at all.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(kProgramGone);
    }
    // A terminal's Ctrl+C is for the program, which then stops the server itself; the server
    // ending on its own would look like a failure.
    ::setpgid(0, 0);
    // The program's own signal handling must not keep the server from stopping on SIGTERM.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::dup2(input >= 0 ? input : ::open("/dev/null", O_RDONLY), STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    // Nothing else of the program's (its display connection, its sockets) goes with it.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::execv(program, arguments);
    ::_exit(kExecFailed);
}

} // namespace

ChildServer::ChildServer(std::string role, std::filesystem::path program, milliseconds startLimit)
    : m_role(std::move(role))
    , m_program(std::move(program))
    , m_startLimit(startLimit)
{}

ChildServer::~ChildServer()
{
    Stop();
}

std::filesystem::path ChildServer::BesideThisProgram(std::string_view name)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(name) : self.parent_path() / name;
}

std::string ChildServer::Start(const std::vector<std::string> &arguments, std::string_view input)
{
    if (m_pid != 0) {
        return {};
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_program, error)) {
        return "The " + m_role + " program " + m_program.string() + " is not installed.";
    }
    if (::access(m_program.c_str(), X_OK) != 0) {
        return ErrorText("The " + m_role + " program " + m_program.string() + " cannot be run");
    }
    std::string failure = Launch(arguments, !input.empty());
    if (failure.empty()) {
        failure = WaitUntilListening(input);
    }
    if (!failure.empty()) {
        Stop();
    }
    return failure;
}

std::string ChildServer::Launch(const std::vector<std::string> &given, bool takesInput)
{
    std::vector<std::string> words{m_program.string()};
    words.insert(words.end(), given.begin(), given.end());
    std::vector<char *> arguments;
    for (std::string &word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);

    const std::string cannotStart = "The " + m_role + " could not be started";
    std::array<int, 2> output{};
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        return ErrorText(cannotStart);
    }
    FileDescriptor outputReadEnd(output[0]);
    FileDescriptor outputWriteEnd(output[1]);
    std::array<int, 2> input{-1, -1};
    if (takesInput && ::pipe2(input.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return ErrorText(cannotStart);
    }
    FileDescriptor inputReadEnd(input[0]);
    FileDescriptor inputWriteEnd(input[1]);
    // The server reads its end as an ordinary, blocking standard input.
    if (takesInput && ::fcntl(inputReadEnd.Get(), F_SETFL, 0) != 0) {
        return ErrorText(cannotStart);
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        return ErrorText(cannotStart);
    }
    if (child == 0) {
        BecomeServer(words.front().c_str(),
                     arguments.data(),
                     parent,
                     inputReadEnd.Get(),
                     outputWriteEnd.Get());
    }
    m_process.Reset(OpenProcessFd(child));
    if (!m_process.Valid()) {
        const std::string failure = ErrorText("The " + m_role + " could not be watched");
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return failure;
    }
    m_pid = child;
    m_output = std::move(outputReadEnd);
    m_input = std::move(inputWriteEnd);
    return {};
}

std::string ChildServer::WaitUntilListening(std::string_view input)
{
    const PipeSignalHeld pipeSignalHeld;
    const auto deadline = Clock::now() + m_startLimit;
    std::string firstLine;
    std::array<pollfd, 3> watched{{{m_output.Get(), POLLIN, 0},
                                   {m_process.Get(), POLLIN, 0},
                                   {m_input.Get(), POLLOUT, 0}}};
    while (firstLine.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        const int ready = left.count() > 0
                ? ::poll(watched.data(), watched.size(), static_cast<int>(left.count()))
                : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return "The " + m_role + " did not start serving within " + DurationText(m_startLimit)
                    + ".";
        }
        if (watched[2].revents != 0) {
            const ssize_t written = ::write(m_input.Get(), input.data(), input.size());
            if (written > 0) {
                input.remove_prefix(static_cast<std::size_t>(written));
            }
            // All of it written, or the server does not read it (any more): its input ends.
            if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
                m_input.Reset();
                watched[2].fd = -1;
            }
        }
        if (watched[0].revents != 0) {
            std::array<char, 64> buffer{};
            const ssize_t got = ::read(m_output.Get(), buffer.data(), buffer.size());
            if (got > 0) {
                firstLine.append(buffer.data(), static_cast<std::size_t>(got));
                continue;
            }
            // Its output has ended: its process's end says why.
            watched[0].fd = -1;
        }
        if (watched[1].revents != 0) {
            return Reap();
        }
    }
    const int port = PortNamed(firstLine.substr(0, firstLine.find('\n') + 1));
    if (port == 0) {
        return "The " + m_role + " started but named no port.";
    }
    // Whatever else listens there must not pass for the server.
    if (!OwnsListener(port)) {
        return "The " + m_role + " started but does not listen on the port it named ("
                + std::to_string(port) + ").";
    }
    m_port = port;
    return {};
}

bool ChildServer::OwnsListener(int port) const
{
    const std::filesystem::path process = "/proc/" + std::to_string(m_pid);
    // The sockets listening on 127.0.0.1 and the port, by inode, as the server's network sees
    // them.
    std::vector<std::string> listening;
    std::ifstream table(process / "net" / "tcp");
    const std::string entry = LoopbackEntry(port);
    constexpr const char *kListen = "0A";
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid
                >> timeout >> inode;
        if (fields && local == entry && state == kListen) {
            listening.push_back("socket:[" + inode + "]");
        }
    }
    if (listening.empty()) {
        return false;
    }
    // One of them must be among the server's own descriptors.
    std::error_code error;
    for (std::filesystem::directory_iterator descriptor(process / "fd", error);
         !error && descriptor != std::filesystem::directory_iterator();
         descriptor.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(*descriptor, unreadable);
        if (!unreadable
            && std::find(listening.begin(), listening.end(), target) != listening.end()) {
            return true;
        }
    }
    return false;
}

std::string ChildServer::Reap()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    const std::string before = " before it served.";
    if (WIFSIGNALED(status)) {
        return "The " + m_role + " was ended by signal " + std::to_string(WTERMSIG(status)) + " ("
                + ::strsignal(WTERMSIG(status)) + ")" + before;
    }
    const int code = WEXITSTATUS(status);
    if (code == kExecFailed) {
        return "The " + m_role + " program " + m_program.string() + " could not be run.";
    }
    return "The " + m_role + " ended with exit status " + std::to_string(code) + before
            + " Its messages are on standard error.";
}

void ChildServer::Stop()
{
    if (m_pid != 0) {
        // Through the pidfd: the signal reaches this server even if its process id is reused.
        SendSignal(m_process, SIGTERM);
        pollfd ended{m_process.Get(), POLLIN, 0};
        if (::poll(&ended, 1, static_cast<int>(kStopLimit.count())) <= 0) {
            SendSignal(m_process, SIGKILL);
        }
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    m_port = 0;
    m_process.Reset();
    m_output.Reset();
    m_input.Reset();
}

} // namespace velmora
