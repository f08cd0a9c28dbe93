// A soak of the program's own window: built as the program builds it (its look, the compiled
// deployment values, moved to the sandbox that bench/soak.sh starts as a demo moves them to its
// own), it goes through many searches the way a shopper does, in turn: a keyword typed and "搜索"
// clicked, a node of the category tree clicked, the pager's "下一页" twice and "上一页". Each
// search is timed from the click to the paint of its results page; a search that shows none
// within 20 s fails, and the standard error says why: the click could not be made, the window
// started no search, it showed no results page in time (whether its search had ended, and what
// the page held), or it showed a warning (with its text).
// The memory of the whole process tree (the program and the browser engine's helper processes)
// is sampled every five searches; its growth from a tenth of the way to the end is read off the
// least-squares line through the samples in between, and told beside the bound of the browser's
// cache of pictures, which the growth may use up.
//
//   velmora_soak [SEARCHES] [--site-root URL] [--ca-file FILE]      (default 1000 searches)
//
// --site-root and --ca-file: the sandbox's root and the authority that the window trusts for it,
// as velmora_startup_probe takes them; without them the window runs on the compiled values.
// Prints key=value lines (SoakRecord); the exit status is 1 when a search failed.

#include "CompiledDeployment.h"
#include "app/DemoDeployment.h"
#include "bench/ProcessTreeSample.h"
#include "bench/soak/SearchDriver.h"
#include "bench/soak/SoakRecord.h"
#include "window/ApplicationLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLoggingCategory>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace velmora {

namespace {

constexpr int kBoundMs = 20000;
constexpr int kSampleEvery = 5;
constexpr int kReportEvery = 50; // a progress line on the standard error
constexpr int kDefaultSearches = 1000;

// A keyword of an item title finds a page of items or less; a category has many pages.
enum class Step {
    Keyword,
    Category,
    NextPage,
    NextPageAgain,
    PreviousPage,
};
constexpr Step kSteps[] = {
        Step::Keyword, Step::Category, Step::NextPage, Step::NextPageAgain, Step::PreviousPage};

SearchOutcome Search(SearchDriver &driver, Step step, int search)
{
    switch (step) {
    case Step::Keyword:
        return driver.SearchKeyword(search);
    case Step::Category:
        // One step of the cycle in five: successive category steps click successive nodes.
        return driver.SelectCategory(1 + search / static_cast<int>(std::size(kSteps)));
    case Step::NextPage:
    case Step::NextPageAgain:
        return driver.FollowPagerLink(QString::fromUtf8("下一页"));
    case Step::PreviousPage:
        return driver.FollowPagerLink(QString::fromUtf8("上一页"));
    }
    return {};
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
    int searches = kDefaultSearches;
    std::string siteRoot;
    std::string caFile;
    const QStringList arguments = application.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--site-root") && i + 1 < arguments.size()) {
            siteRoot = arguments[++i].toStdString();
        } else if (arguments[i] == QLatin1String("--ca-file") && i + 1 < arguments.size()) {
            caFile = arguments[++i].toStdString();
        } else {
            searches = arguments[i].toInt();
        }
    }
    if (searches < 1) {
        std::fputs("usage: velmora_soak [SEARCHES] [--site-root URL] [--ca-file FILE]\n", stderr);
        return 2;
    }
    Deployment deployment = CompiledDeployment();
    if (!siteRoot.empty()) {
        deployment = DemoDeployment(std::move(deployment), siteRoot, caFile);
    }
    ApplicationLook::Apply(application);
    // Nothing is opened and no message box waits for a click: a warning goes to the driver,
    // which counts it as the failure of its search.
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
    if (const SearchOutcome first = driver.WaitForFirstPage(); !first.shown) {
        std::fprintf(stderr,
                     "velmora_soak: the window showed no first results page: %s\n",
                     qPrintable(Describe(first)));
        return 1;
    }

    // Growth is taken from a tenth of the way in: the engine's caches fill in the first searches.
    const int earlySearch = std::max(1, searches / 10);
    SoakRecord record(searches, earlySearch, MainWindow::kPictureCacheBytes / (1024.0 * 1024.0));
    for (int search = 1; search <= searches; ++search) {
        const Step step = kSteps[(search - 1) % std::size(kSteps)];
        const SearchOutcome outcome = Search(driver, step, search);
        record.AddSearch(outcome.shown, outcome.clickToPaintMs, outcome.itemRows);
        if (!outcome.shown) {
            std::fprintf(stderr,
                         "velmora_soak: search %d showed no results page: %s\n",
                         search,
                         qPrintable(Describe(outcome)));
        }
        if (search % kSampleEvery == 0 || search == earlySearch || search == searches) {
            const ProcessTreeSample sample = SampleProcessTree(::getpid());
            record.AddMemory(search, sample);
            if (search % kReportEvery == 0) {
                std::fprintf(stderr,
                             "velmora_soak: %d searches, RSS %ld MiB, PSS %ld MiB\n",
                             search,
                             sample.rssKib / 1024,
                             sample.pssKib / 1024);
            }
        }
    }
    record.Print(stdout);
    std::fflush(stdout);
    return record.Failed() == 0 ? 0 : 1;
}
