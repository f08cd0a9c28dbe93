#include "app/DemoSandbox.h"

#include "clients/ExtraAuthority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char *kSandboxName = "velmora-sandbox";
// The run's folder in the temporary folder, and the authority's certificate in it.
constexpr const char *kFolderPattern = "velmora-demo-XXXXXX";
constexpr const char *kCaFileName = "ca.pem";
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

// The port a sandbox names on its first line; 0 when the line is not one.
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
    // A terminal's Ctrl+C is for the program, which then stops the sandbox itself; the sandbox
    // ending on its own would look like a failure.
    ::setpgid(0, 0);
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

DemoSandbox::DemoSandbox(std::filesystem::path program,
                         std::vector<std::string> arguments,
                         milliseconds startLimit)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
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

std::string DemoSandbox::SiteRoot() const
{
    return m_port == 0 ? std::string() : "https://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string DemoSandbox::CaFile() const
{
    return m_port == 0 ? std::string() : AuthorityFile();
}

std::string DemoSandbox::AuthorityFile() const
{
    return (m_folder / kCaFileName).string();
}

std::string DemoSandbox::MakeFolder()
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    std::string folder = (temporary / kFolderPattern).string();
    // Made for this user alone (mode 0700), under a name nobody had before.
    if (::mkdtemp(folder.data()) == nullptr) {
        return ErrorText("The sandbox's folder could not be made in " + temporary.string());
    }
    m_folder = folder;
    return {};
}

std::string DemoSandbox::Start()
{
    if (m_pid != 0) {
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
    if (std::string failure = MakeFolder(); !failure.empty()) {
        return failure;
    }
    // The authority's file and the port come last, so that no argument given can choose them:
    // the sandbox writes into this run's folder and takes a free port.
    std::vector<std::string> words{m_program.string()};
    words.insert(words.end(), m_arguments.begin(), m_arguments.end());
    words.insert(words.end(), {"--https", "--ca-file", AuthorityFile(), "--port", "0", "--quiet"});
    std::vector<char *> arguments;
    for (std::string &word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);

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
        BecomeSandbox(words.front().c_str(), arguments.data(), parent, writeEnd.Get());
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
            return "The sandbox did not start serving within " + DurationText(m_startLimit) + ".";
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
        return "The sandbox started but named no port.";
    }
    // Whatever else listens there must not pass for the sandbox.
    if (!OwnsListener(port)) {
        return "The sandbox started but does not listen on the port it named ("
                + std::to_string(port) + ").";
    }
    // It writes the certificate before it names the port; without it, no answer would be trusted.
    if (!ExtraAuthority(AuthorityFile()).Loaded()) {
        return "The sandbox started but wrote no certificate authority to " + AuthorityFile() + ".";
    }
    m_port = port;
    return {};
}

bool DemoSandbox::OwnsListener(int port) const
{
    const std::filesystem::path process = "/proc/" + std::to_string(m_pid);
    // The sockets listening on 127.0.0.1 and the port, by inode, as the sandbox's network sees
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
    // One of them must be among the sandbox's own descriptors.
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

std::string DemoSandbox::Reap()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    const std::string before = " before it served.";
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
    m_port = 0;
    m_process.Reset();
    m_output.Reset();
    RemoveFolder();
}

void DemoSandbox::RemoveFolder()
{
    if (!m_folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        m_folder.clear();
    }
}

} // namespace velmora
