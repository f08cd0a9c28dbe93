#pragma once

#include <QObject>

namespace velmora {

// The window from opening to closing, each case with a window of its own: start-up with a slow
// configuration server and without one, closing during a search, and what may still reach the
// window from the search worker or the logic once it closes or goes.
class MainWindowLifetimeTest : public QObject
{
    Q_OBJECT

private slots:
    void theWindowOpensWhileTheConfigurationIsFetched();
    void withoutAConfigurationServerTheDesignTimeTreeShowsAndOneWarning();
    void closingDuringASearchEndsPromptly();
    void completionsPostedFromAWorkerRunOnTheMainThreadWhileTheWindowLasts();
    void warningsAreShownUntilTheWindowCloses();
};

} // namespace velmora
