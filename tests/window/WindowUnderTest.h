#pragma once

#include "controller/Deployment.h"
#include "window/MainWindow.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QWebEngineView;

namespace velmora {

class SandboxServer;

// The program's window with its logic, watched as a user would see it: the addresses it would
// open in the system's browser and the warnings it would show are recorded instead.
class WindowUnderTest
{
public:
    struct Warning
    {
        QWidget *owner = nullptr;
        QString text;
        QString caption;
    };

    // Opens and shows the window (its logic loads the configuration and starts the first
    // search); wait for it to be exposed before driving it.
    explicit WindowUnderTest(const Deployment &deployment);
    ~WindowUnderTest();

    MainWindow *Window() const { return m_window.get(); }

    QWebEngineView *Browser() const;
    QString Caption() const;

    const QList<QUrl> &Opened() const { return m_opened; }

    const QList<Warning> &Warnings() const { return m_warnings; }

    void ClearSeen();
    // Destroys the window; what it recorded stays.
    void Destroy();

    // The control of that name (the design's names), or a fatal error.
    template <typename T>
    T *Control(const char *name) const
    {
        return static_cast<T *>(NamedControl(name, T::staticMetaObject));
    }

private:
    QWidget *NamedControl(const char *name, const QMetaObject &type) const;

    QList<QUrl> m_opened;
    QList<Warning> m_warnings;
    std::unique_ptr<MainWindow> m_window; // after what it records into
};

// The deployment values of the program, pointing at the sandbox.
Deployment SandboxDeployment(const SandboxServer &sandbox);

// The window's caption while it is idle starts with this.
QString IdleCaptionStart();
QString BusyCaption();

} // namespace velmora
