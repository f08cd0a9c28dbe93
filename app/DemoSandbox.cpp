#include "app/DemoSandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char *kSandboxName = "velmora-sandbox";
// How long a sandbox asked to stop may take before it is killed.
constexpr milliseconds kStopLimit{5000};
// Exit codes of the child before the sandbox program runs.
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

bool Answers(int port)
{
    const FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(socket.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address)
            == 0;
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

// Runs in the child between fork and exec, so only async-signal-safe calls.
[[noreturn]] void
BecomeSandbox(const char *program, char *const arguments[], pid_t parent, int output)
{
    // The kernel stops the sandbox when the program ends, however it ends; if the program has
    // gone already, it must not start at all.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(kProgramGone);
    }
    // The program's own signal handling must not keep the sandbox from stopping on SIGTERM.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    // Nothing else of the program's (its display connection, its sockets) goes with it.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::execv(program, arguments);
    ::_exit(kExecFailed);
}

} // namespace

DemoSandbox::DemoSandbox(std::filesystem::path program, int port, milliseconds startLimit)
    : m_program(std::move(program))
    , m_port(port)
    , m_startLimit(startLimit)
{}

DemoSandbox::~DemoSandbox()
{
    Stop();
}

std::filesystem::path DemoSandbox::BesideThisProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(kSandboxName) : self.parent_path() / kSandboxName;
}

std::string DemoSandbox::Start()
{
    if (m_pid != 0 || Answers(m_port)) {
        return {};
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_program, error)) {
        return "The sandbox program " + m_program.string() + " is not installed.";
    }
    if (::access(m_program.c_str(), X_OK) != 0) {
        return ErrorText("The sandbox program " + m_program.string() + " cannot be run");
    }
    std::string failure = Launch();
    if (failure.empty()) {
        failure = WaitUntilListening();
    }
    if (!failure.empty()) {
        Stop();
    }
    return failure;
}

std::string DemoSandbox::Launch()
{
    std::string program = m_program.string();
    std::string portOption = "--port";
    std::string port = std::to_string(m_port);
    std::string quietOption = "--quiet";
    const std::array<char *, 5> arguments{
            program.data(), portOption.data(), port.data(), quietOption.data(), nullptr};

    std::array<int, 2> output{};
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        return ErrorText("The sandbox could not be started");
    }
    FileDescriptor readEnd(output[0]);
    FileDescriptor writeEnd(output[1]);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        return ErrorText("The sandbox could not be started");
    }
    if (child == 0) {
        BecomeSandbox(program.c_str(), arguments.data(), parent, writeEnd.Get());
    }
    m_process.Reset(OpenProcessFd(child));
    if (!m_process.Valid()) {
        const std::string failure = ErrorText("The sandbox could not be watched");
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return failure;
    }
    m_pid = child;
    m_output = std::move(readEnd);
    return {};
}

std::string DemoSandbox::WaitUntilListening()
{
    const auto deadline = Clock::now() + m_startLimit;
    std::string firstLine;
    std::array<pollfd, 2> watched{{{m_output.Get(), POLLIN, 0}, {m_process.Get(), POLLIN, 0}}};
    while (firstLine.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        const int ready = left.count() > 0
                ? ::poll(watched.data(), watched.size(), static_cast<int>(left.count()))
                : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return "The sandbox did not answer on port " + std::to_string(m_port) + " within "
                    + DurationText(m_startLimit) + ".";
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
    if (!Answers(m_port)) {
        return "The sandbox started but does not answer on port " + std::to_string(m_port) + ".";
    }
    return {};
}

std::string DemoSandbox::Reap()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    const std::string before = " before it answered on port " + std::to_string(m_port) + ".";
    if (WIFSIGNALED(status)) {
        return "The sandbox was ended by signal " + std::to_string(WTERMSIG(status)) + " ("
                + ::strsignal(WTERMSIG(status)) + ")" + before;
    }
    const int code = WEXITSTATUS(status);
    if (code == kExecFailed) {
        return "The sandbox program " + m_program.string() + " could not be run.";
    }
    return "The sandbox ended with exit status " + std::to_string(code) + before
            + " Its messages are on standard error.";
}

void DemoSandbox::Stop()
{
    if (m_pid != 0) {
        // Through the pidfd: the signal reaches this sandbox even if its process id is reused.
        SendSignal(m_process, SIGTERM);
        pollfd ended{m_process.Get(), POLLIN, 0};
        if (::poll(&ended, 1, static_cast<int>(kStopLimit.count())) <= 0) {
            SendSignal(m_process, SIGKILL);
        }
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    m_process.Reset();
    m_output.Reset();
}

} // namespace velmora
