// Pictures fetched again when a results page is shown again: the program's own window, built as
// the program builds it (its look, the compiled deployment values moved to a sandbox as a demo
// moves them to its own), against a sandbox marketplace of its own, in this process, over https.
// After the start-up search's page, it clicks a node of the category tree (a page of pictures
// that no page showed before), then "搜索" on the same criteria, which shows the same page again,
// and counts the requests for item pictures and credit badges that reached the sandbox during
// each of the two.
//
//   velmora_repeat_search
//
// Prints key=value lines for scripts/bench.sh: repeat_first_fetched (the pictures and badges
// fetched for the new page), repeat_again_fetched (for the same page shown again),
// repeat_rows (its item rows). The exit status is 1 when a search showed no results page.

#include "CompiledDeployment.h"
#include "app/DemoDeployment.h"
#include "bench/soak/SearchDriver.h"
#include "sandbox/SandboxServer.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace velmora {

namespace {

constexpr int kBoundMs = 20000;

// The requests for pictures and badges that the sandbox has received since it was last cleared.
long PicturesFetched(const SandboxServer &sandbox)
{
    const auto requests = sandbox.Requests();
    return static_cast<long>(std::ranges::count_if(requests, [](const RecordedRequest &request) {
        return request.path.starts_with("/pic/") || request.path.starts_with("/newrank/");
    }));
}

bool Shown(const SearchOutcome &outcome, const char *search)
{
    if (!outcome.shown) {
        std::fprintf(stderr,
                     "velmora_repeat_search: %s showed no results page: %s\n",
                     search,
                     qPrintable(Describe(outcome)));
    }
    return outcome.shown;
}

} // namespace

} // namespace velmora

using namespace velmora;

int main(int argc, char *argv[])
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication application(argc, argv);
    const QTemporaryDir folder;
    SandboxOptions options;
    options.https = true;
    options.caFile = folder.filePath(QStringLiteral("sandbox-ca.pem")).toStdString();
    options.logRequests = false;
    SandboxServer sandbox(options);
    const Deployment deployment =
            DemoDeployment(CompiledDeployment(), sandbox.SiteRoot(), options.caFile);

    ApplicationLook::Apply(application);
    SearchDriver *warned = nullptr;
    MainWindow window(deployment,
                      UrlOpener([](const QUrl &) { return false; }),
                      WarningPresenter([&warned](QWidget *, const QString &text, const QString &) {
                          if (warned) {
                              warned->WarningShown(text);
                          }
                      }));
    window.show();
    SearchDriver driver(window, kBoundMs);
    warned = &driver;
    if (!Shown(driver.WaitForFirstPage(), "the start-up search")) {
        return 1;
    }
    sandbox.ClearRequests();
    if (!Shown(driver.SelectCategory(1), "the category's search")) {
        return 1;
    }
    const long first = PicturesFetched(sandbox);
    sandbox.ClearRequests();
    const SearchOutcome again = driver.SearchAgain();
    if (!Shown(again, "the same search again")) {
        return 1;
    }
    std::printf("repeat_first_fetched=%ld\n", first);
    std::printf("repeat_again_fetched=%ld\n", PicturesFetched(sandbox));
    std::printf("repeat_rows=%d\n", again.itemRows);
    std::fflush(stdout);
    return 0;
}
