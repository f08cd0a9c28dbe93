// The window layer's tests: every test object in one process, one after the other, so that the
// browser engine starts once for all of them.
//
//   velmora_window_tests [TestObject] [Qt Test options and test functions]
//
// With a test object's name first (MainWindowTest, ...), only that object runs, with the rest of
// the arguments; otherwise every object runs with all of them.

#include "ApplicationStyleTest.h"
#include "BadgeImagesTest.h"
#include "MainWindowLifetimeTest.h"
#include "MainWindowTest.h"
#include "ResultsBrowserPageTest.h"
#include "UrlOpenerTest.h"
#include "WarningPresenterTest.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char *argv[])
{
    // The engine will not start as root with its own sandbox, and must be told before it starts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);

    std::vector<std::unique_ptr<QObject>> objects;
    objects.push_back(std::make_unique<UrlOpenerTest>());
    objects.push_back(std::make_unique<WarningPresenterTest>());
    objects.push_back(std::make_unique<BadgeImagesTest>());
    objects.push_back(std::make_unique<ApplicationStyleTest>());
    objects.push_back(std::make_unique<ResultsBrowserPageTest>());
    objects.push_back(std::make_unique<MainWindowTest>());
    objects.push_back(std::make_unique<MainWindowLifetimeTest>());

    // A test class is named on the command line without the project's namespace.
    const auto shortName = [](const QObject &object) {
        return QString::fromLatin1(object.metaObject()->className())
                .section(QStringLiteral("::"), -1);
    };
    QStringList arguments = QApplication::arguments();
    QString only;
    if (arguments.size() > 1) {
        for (const auto &object : objects) {
            if (arguments[1] == shortName(*object)) {
                only = arguments.takeAt(1);
            }
        }
    }
    int failed = 0;
    for (const auto &object : objects) {
        if (only.isEmpty() || only == shortName(*object)) {
            failed += QTest::qExec(object.get(), arguments) != 0 ? 1 : 0;
        }
    }
    return failed == 0 ? 0 : 1;
}
