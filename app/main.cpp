#include "CompiledDeployment.h"
#include "app/DemoDeployment.h"
#include "app/DemoSandbox.h"
#include "app/ProcessEndNotifier.h"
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
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace {

// A demo build runs its window on a sandbox marketplace of its own; a publisher's build starts
// none.
constexpr bool kDemo = VELMORA_DEMO_BUILD;
// Bounds the wait for a sandbox that was started and does not serve.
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

void ShowSandboxMessage(const QString &text, const std::string &reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), text);
    box.setInformativeText(QString::fromStdString(reason));
    box.exec();
}

// What the program was given besides Qt's own options: options for the demo's sandbox (its fault
// flags, a configuration document of one's own).
std::vector<std::string> SandboxArguments()
{
    QStringList given = QCoreApplication::arguments();
    given.removeFirst();
    std::vector<std::string> arguments;
    for (const QString &argument : given) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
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
    Deployment deployment = WithEnvironment(CompiledDeployment());
    std::optional<DemoSandbox> sandbox;
    if constexpr (kDemo) {
        sandbox.emplace(DemoSandbox::BesideThisProgram(), SandboxArguments(), kSandboxStartLimit);
        const std::string failure = sandbox->Start();
        if (!failure.empty()) {
            ShowSandboxMessage(QStringLiteral("无法启动演示商城。\n"
                                              "The demo marketplace could not be started."),
                               failure);
            return 1;
        }
        // After the environment's: the demo's window trusts its own sandbox's authority alone.
        deployment = DemoDeployment(std::move(deployment), sandbox->SiteRoot(), sandbox->CaFile());
        std::fprintf(stderr,
                     "velmora: demo marketplace on %s (its certificate authority: %s)\n",
                     sandbox->SiteRoot().c_str(),
                     sandbox->CaFile().c_str());
    }

    MainWindow window(deployment);
    // A stop signal ends the program as closing its window does, so the sandbox stops with it.
    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::StopRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    // Once the sandbox has ended, its port may be anybody's: the window must not go on with it.
    std::optional<ProcessEndNotifier> sandboxEnd;
    if (sandbox) {
        sandboxEnd.emplace(sandbox->ProcessFd());
        QObject::connect(&*sandboxEnd, &ProcessEndNotifier::Ended, &window, [&window, &sandbox] {
            // Reaped, and its folder removed, before the message waits for the shopper.
            sandbox->Stop();
            QApplication::setQuitOnLastWindowClosed(false);
            window.close();
            ShowSandboxMessage(QStringLiteral("演示商城已停止，程序将退出。\n"
                                              "The demo marketplace stopped; the program ends."),
                               "Its messages are on standard error.");
            QCoreApplication::exit(1);
        });
    }
    window.show();
    return application.exec();
}
