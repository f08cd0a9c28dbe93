#pragma once

#include "app/FileDescriptor.h"

#include <QObject>

class QSocketNotifier;

namespace velmora {

// Hands SIGINT, SIGTERM and SIGHUP over to the main thread as the Qt signal StopRequested, so
// that the program can close its window and end as when the shopper closes it (a session that
// ends, Ctrl+C in a terminal). While one exists, those signals no longer end the process at once.
// One at a time per process.
class StopSignalNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignalNotifier(QObject *parent = nullptr);
    ~StopSignalNotifier() override;

signals:
    void StopRequested(int signal);

private:
    void Drain();

    FileDescriptor m_readEnd;
    FileDescriptor m_writeEnd;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velmora
