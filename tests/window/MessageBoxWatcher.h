#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

// Watches for modal message boxes, records what each one showed and closes it with its first
// button, as a user would.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget *owner = nullptr;
    };

    MessageBoxWatcher();

    const QVector<Seen> &Boxes() const { return m_boxes; }

private:
    void Poll();

    QTimer m_timer;
    QVector<Seen> m_boxes;
};
