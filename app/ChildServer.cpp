#include "app/ChildServer.h"

#include <QDeadlineTimer>

#include <linux/close_range.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

using std::chrono::milliseconds;

// How long a server asked to stop may take before it is killed.
constexpr milliseconds kStopLimit{5000};
// The exit code of a child whose program had gone before the server could start.
constexpr int kProgramGone = 125;

// The port a server names on its first line; 0 when the line is not one.
int PortNamed(QByteArray line)
{
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    int port = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), port);
    const bool whole = error == std::errc() && end == line.data() + line.size();
    return whole && port > 0 && port <= 65535 ? port : 0;
}

std::string DurationText(milliseconds duration)
{
    return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " s"
                                        : std::to_string(duration.count()) + " ms";
}

// Runs in the child between fork and exec, so only async-signal-safe calls.
void BecomeServer(pid_t parent)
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
    // What the program ignores or holds back (Qt ignores SIGPIPE) must not keep the server from
    // stopping on SIGTERM, nor change how it meets a closed connection.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing else of the program's (its display connection, its sockets) goes with it.
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
}

} // namespace

ChildServer::ChildServer(std::string role, std::filesystem::path program, milliseconds startLimit)
    : m_role(std::move(role))
    , m_program(std::move(program))
    , m_startLimit(startLimit)
{
    // Its messages go where the program's go; its standard output names its port.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::finished, this, [this] {
        if (std::exchange(m_port, 0) != 0) {
            emit Ended();
        }
    });
    // Whatever it writes after its port is passed on, so that it never waits on a full pipe.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ChildServer::PassOnOutput);
}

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

std::string ChildServer::Start(const std::vector<std::string> &arguments,
                               const Proof &prove,
                               std::string_view input)
{
    if (m_process.state() != QProcess::NotRunning) {
        return {};
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_program, error)) {
        return "The " + m_role + " program " + m_program.string() + " is not installed.";
    }
    if (::access(m_program.c_str(), X_OK) != 0) {
        return "The " + m_role + " program " + m_program.string()
                + " cannot be run: " + std::strerror(errno);
    }
    QStringList words;
    for (const std::string &argument : arguments) {
        words.append(QString::fromStdString(argument));
    }
    m_process.setProgram(QString::fromStdString(m_program.string()));
    m_process.setArguments(words);
    m_process.setStandardInputFile(input.empty() ? QProcess::nullDevice() : QString());
    m_process.setChildProcessModifier([parent = ::getpid()] { BecomeServer(parent); });
    m_process.start();
    if (!input.empty()) {
        m_process.write(input.data(), static_cast<qint64>(input.size()));
        m_process.closeWriteChannel();
    }
    int port = 0;
    std::string failure = WaitForPort(port);
    if (failure.empty()) {
        failure = prove(port);
    }
    if (!failure.empty()) {
        Stop();
        return failure;
    }
    m_port = port;
    PassOnOutput(); // what came after the port line
    return {};
}

void ChildServer::PassOnOutput()
{
    if (m_port != 0) {
        const QByteArray written = m_process.readAllStandardOutput();
        std::fwrite(written.data(), 1, static_cast<std::size_t>(written.size()), stdout);
    }
}

std::string ChildServer::WaitForPort(int &port)
{
    const QDeadlineTimer deadline(m_startLimit);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning) {
            return WhyItEnded();
        }
        if (deadline.hasExpired()) {
            return "The " + m_role + " did not start serving within " + DurationText(m_startLimit)
                    + ".";
        }
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    port = PortNamed(m_process.readLine());
    return port == 0 ? "The " + m_role + " started but named no port." : std::string();
}

std::string ChildServer::WhyItEnded() const
{
    if (m_process.error() == QProcess::FailedToStart) {
        return "The " + m_role + " program " + m_program.string()
                + " could not be run: " + m_process.errorString().toStdString();
    }
    const std::string before = " before it served.";
    if (m_process.exitStatus() == QProcess::CrashExit) {
        // Qt keeps the number of the signal that ended it as its exit code.
        const int signal = m_process.exitCode();
        return "The " + m_role + " was ended by signal " + std::to_string(signal) + " ("
                + ::strsignal(signal) + ")" + before;
    }
    return "The " + m_role + " ended with exit status " + std::to_string(m_process.exitCode())
            + before + " Its messages are on standard error.";
}

void ChildServer::Stop()
{
    // First, so that its end is not taken for one it came to by itself.
    m_port = 0;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(static_cast<int>(kStopLimit.count()))) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }
}

} // namespace velmora
