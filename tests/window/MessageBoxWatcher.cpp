/*
 * A timer polls every 15 ms for a visible modal message box that has buttons, records what it
 * shows and closes it with its first button.
 */
#include "MessageBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxWatcher::MessageBoxWatcher()
{
    m_timer.setInterval(15);
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::Poll);
    m_timer.start();
}

void MessageBoxWatcher::Poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->buttons().isEmpty()) {
        return;
    }
    m_boxes.append({box->text(),
                    box->windowTitle(),
                    box->icon(),
                    box->standardButtons(),
                    box->parentWidget()});
    // Clicking a button closes the box, so later polls do not record it again.
    box->buttons().first()->click();
}
