/*
 * Turns stop signals into a Qt signal through a socket pair: the handler writes the signal's
 * number, one byte, to the write end, and a QSocketNotifier on the read end runs Drain on the main
 * thread.
 */
#include "app/StopSignalNotifier.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace velmora {

namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP};

// A signal handler reaches the notifier only through a file-scope value: the socket it writes the
// signal's number to, read on the main thread.
int g_signalSocket = -1;

void ForwardSignal(int signal)
{
    // The write may set errno; restoring it keeps the handler from changing errno under the code
    // it interrupted.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket, &number, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

StopSignalNotifier::StopSignalNotifier(QObject *parent)
    : QObject(parent)
{
    std::array<int, 2> ends{-1, -1};
    // Both ends are non-blocking: with a full buffer the handler's byte is dropped instead of the
    // handler hanging, and Drain's loop ends once the read end is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0) {
        qWarning("Stop signals keep their default action: %s", std::strerror(errno));
        return;
    }
    m_readEnd.Reset(ends[0]);
    m_writeEnd.Reset(ends[1]);
    g_signalSocket = m_writeEnd.Get();
    m_notifier = new QSocketNotifier(m_readEnd.Get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignalNotifier::Drain);
    SetHandler(ForwardSignal);
}

StopSignalNotifier::~StopSignalNotifier()
{
    // Handlers were set only when the constructor got its sockets, so only then are they put back
    // to default.
    if (m_writeEnd.Valid()) {
        SetHandler(SIG_DFL);
        g_signalSocket = -1;
    }
}

void StopSignalNotifier::Drain()
{
    unsigned char number = 0;
    while (::read(m_readEnd.Get(), &number, 1) == 1) {
        emit StopRequested(number);
    }
}

} // namespace velmora
