#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmora {

// Hands the end of a process over to the main thread as the Qt signal Ended, once. It watches the
// process through a pidfd, which the caller keeps open for as long as this object exists.
class ProcessEndNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit ProcessEndNotifier(int processFd, QObject *parent = nullptr);

signals:
    void Ended();

private:
    QSocketNotifier *m_notifier;
};

} // namespace velmora
