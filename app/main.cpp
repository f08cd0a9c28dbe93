#include "CompiledDeployment.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>

#include <unistd.h>

namespace {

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

} // namespace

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

    MainWindow window(CompiledDeployment());
    window.show();
    return application.exec();
}
