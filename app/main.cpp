#include "CompiledDeployment.h"
#include "app/DemoDeployment.h"
#include "app/DemoRelay.h"
#include "app/DemoSandbox.h"
#include "app/StopSignalNotifier.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace {

// A demo build runs its window on a sandbox marketplace of its own; a publisher's build starts
// none.
constexpr bool kDemo = VELMORA_DEMO_BUILD;
// Bounds the wait for a sandbox or a relay that was started and does not serve.
constexpr std::chrono::seconds kStartLimit{15};
// The program's own option: the demo's window goes through a relay in front of its sandbox.
constexpr const char *kRelayOption = "--relay";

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

void ShowDemoMessage(const QString &text, const std::string &reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), text);
    box.setInformativeText(QString::fromStdString(reason));
    box.exec();
}

// What the program was given besides Qt's own options: whether a relay goes in front of the demo's
// sandbox, and the rest for the sandbox (its fault flags, a configuration document of one's own).
struct DemoOptions
{
    bool relay = false;
    std::vector<std::string> sandboxArguments;
};

DemoOptions GivenOptions()
{
    QStringList given = QCoreApplication::arguments();
    given.removeFirst();
    DemoOptions options;
    for (const QString &argument : given) {
        if (argument == QLatin1String(kRelayOption)) {
            options.relay = true;
        } else {
            options.sandboxArguments.push_back(argument.toStdString());
        }
    }
    return options;
}

// The browser engine takes the certificate of the demo's sandbox by its key (this run's alone)
// before it loads anything from it, where it would otherwise refuse it first with an error of its
// own on standard error, and ask the results page after. The engine reads its switches when its
// first object is made.
void TrustInBrowserEngine(const std::string &servedKeyHash)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --ignore-certificate-errors-spki-list=";
    flags += servedKeyHash;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// Once a server of the demo's has ended, its port may be anybody's: the window must not go on
// with it. `stop` reaps the server (and removes what it leaves) before the message waits for the
// shopper.
void EndWith(const ChildServer &server,
             QWidget &window,
             std::function<void()> stop,
             const QString &text)
{
    QObject::connect(
            &server, &ChildServer::Ended, &window, [&window, stop = std::move(stop), text] {
                stop();
                QApplication::setQuitOnLastWindowClosed(false);
                window.close();
                ShowDemoMessage(text, "Its messages are on standard error.");
                QCoreApplication::exit(1);
            });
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
    std::optional<DemoRelay> relay;
    if constexpr (kDemo) {
        const DemoOptions options = GivenOptions();
        sandbox.emplace(DemoSandbox::BesideThisProgram(), options.sandboxArguments, kStartLimit);
        const std::string failure = sandbox->Start();
        if (!failure.empty()) {
            ShowDemoMessage(QStringLiteral("无法启动演示商城。\n"
                                           "The demo marketplace could not be started."),
                            failure);
            return 1;
        }
        // After the environment's: the demo's window trusts its own sandbox's authority alone.
        deployment = DemoDeployment(std::move(deployment), sandbox->SiteRoot(), sandbox->CaFile());
        TrustInBrowserEngine(sandbox->ServedKeyHash());
        std::fprintf(stderr,
                     "velmora: demo marketplace on %s (its certificate authority: %s)\n",
                     sandbox->SiteRoot().c_str(),
                     sandbox->CaFile().c_str());
        if (options.relay) {
            relay.emplace(DemoRelay::BesideThisProgram(), kStartLimit);
            if (const std::string relayFailure = relay->Start(deployment); !relayFailure.empty()) {
                // Nothing of the demo is left running while the message waits for the shopper.
                sandbox->Stop();
                ShowDemoMessage(QStringLiteral("无法启动演示中继。\n"
                                               "The demo relay could not be started."),
                                relayFailure);
                return 1;
            }
            deployment = DemoRelayDeployment(std::move(deployment), relay->SiteRoot());
            std::fprintf(stderr,
                         "velmora: demo relay on %s (it holds the sandbox's secret; the window's "
                         "document has none)\n",
                         relay->SiteRoot().c_str());
        }
    }

    MainWindow window(deployment);
    // A stop signal ends the program as closing its window does, so the sandbox stops with it.
    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::StopRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    if (sandbox) {
        EndWith(
                sandbox->Server(),
                window,
                [&sandbox] { sandbox->Stop(); },
                QStringLiteral("演示商城已停止，程序将退出。\n"
                               "The demo marketplace stopped; the program ends."));
    }
    if (relay) {
        EndWith(
                relay->Server(),
                window,
                [&relay] { relay->Stop(); },
                QStringLiteral("演示中继已停止，程序将退出。\n"
                               "The demo relay stopped; the program ends."));
    }
    window.show();
    return application.exec();
}
