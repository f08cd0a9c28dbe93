#include "app/ProcessEndNotifier.h"

#include <QSocketNotifier>

namespace velmora {

ProcessEndNotifier::ProcessEndNotifier(int processFd, QObject *parent)
    : QObject(parent)
    , m_notifier(new QSocketNotifier(processFd, QSocketNotifier::Read, this))
{
    // A pidfd stays readable once its process has ended.
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        m_notifier->setEnabled(false);
        emit Ended();
    });
}

} // namespace velmora
