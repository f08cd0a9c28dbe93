#include "CompiledDeployment.h"
#include "app/DemoSandbox.h"
#include "app/StopSignalNotifier.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace velmora {

namespace {

// The sandbox marketplace that a demo build starts (0: a publisher's build, which starts none).
constexpr int kDemoSandboxPort = VELMORA_DEMO_SANDBOX_PORT;
// Bounds the wait for a sandbox that was started and does not answer.
constexpr std::chrono::seconds kSandboxStartLimit{15};

// The program's icon in every size it was drawn at, the one its desktop entry names.
QIcon ProgramIcon()
{
    QIcon icon;
    const QString pattern = QStringLiteral(":/icons/%1/apps/" VELMORA_APP_ID ".png");
    for (const QString &size : QDir(QStringLiteral(":/icons")).entryList()) {
        icon.addFile(pattern.arg(size));
    }
    return icon;
}

void ShowSandboxFailure(const std::string &reason)
{
    QMessageBox box(QMessageBox::Critical,
                    QStringLiteral("Velmora"),
                    QStringLiteral("无法启动演示商城。\n"
                                   "The demo marketplace could not be started."));
    box.setInformativeText(QString::fromStdString(reason));
    box.exec();
}

} // namespace

} // namespace velmora

using namespace velmora;

int main(int argc, char *argv[])
{
    // The browser engine will not start as root with its own sandbox switched on, and it must
    // be told before the first browser object exists.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The engine lists its start-up parameters at the info level on every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
    ApplicationLook::Apply(application);

    // Before the window, which fetches the configuration from the sandbox as it opens.
    std::optional<DemoSandbox> sandbox;
    if constexpr (kDemoSandboxPort != 0) {
        sandbox.emplace(DemoSandbox::BesideThisProgram(), kDemoSandboxPort, kSandboxStartLimit);
        const std::string failure = sandbox->Start();
        if (!failure.empty()) {
            ShowSandboxFailure(failure);
            return 1;
        }
    }

    MainWindow window(WithEnvironment(CompiledDeployment()));
    // A stop signal ends the program as closing its window does, so the sandbox stops with it.
    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::StopRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    return application.exec();
}
