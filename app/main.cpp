#include "CompiledDeployment.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLoggingCategory>

#include <unistd.h>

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
    ApplicationLook::Apply(application);
    MainWindow window(CompiledDeployment());
    window.show();
    return application.exec();
}
