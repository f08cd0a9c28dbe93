// The program's start-up, for the start-up benchmark: the program's own window, built as the
// program builds it (its look, the compiled deployment values), ending once its first results
// page is shown (PaintProbe: loaded, pictures included, and painted), whenever the window gets
// it; the floor program ends at the same point.
//
//   velmora_startup_probe [--site-root URL] [--ca-file FILE] [--hold MS]
//
// --site-root moves the compiled values to a sandbox at URL as a demo moves them to its own
// sandbox, trusting the authority of FILE (--ca-file) as a demo trusts its sandbox's; without
// them the window runs on the compiled values as they are. Prints the browser's size, the
// window's size with the browser's place in it, and, at the paint, the milliseconds from main to
// the last loadFinished and to the paint. --hold keeps the process MS milliseconds longer (for
// the memory sampler).

#include "CompiledDeployment.h"
#include "app/DemoDeployment.h"
#include "bench/floor/PaintProbe.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char *argv[])
{
    PaintProbe probe;
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    Deployment deployment = CompiledDeployment();
    std::string siteRoot;
    std::string caFile;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--hold")) {
            probe.SetHold(arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--site-root")) {
            siteRoot = arguments[i + 1].toStdString();
        } else if (arguments[i] == QLatin1String("--ca-file")) {
            caFile = arguments[i + 1].toStdString();
        }
    }
    if (!siteRoot.empty()) {
        deployment = DemoDeployment(std::move(deployment), siteRoot, caFile);
    }
    ApplicationLook::Apply(application);
    MainWindow window(deployment);
    auto *browser = window.findChild<QWebEngineView *>();
    if (!browser) {
        std::fputs("velmora_startup_probe: the window has no browser\n", stderr);
        return 1;
    }
    probe.Watch(browser->page());
    window.show();
    const QPoint place = browser->mapTo(&window, QPoint(0, 0));
    std::printf("browser=%dx%d\nwindow=%dx%d+%d+%d\n",
                browser->width(),
                browser->height(),
                window.width(),
                window.height(),
                place.x(),
                place.y());
    return application.exec();
}
