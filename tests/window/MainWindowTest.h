#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace velmora {

class SandboxServer;
class TemporaryFile;
class WindowUnderTest;

// The whole program in one process: the window with its logic against an in-process sandbox
// marketplace (with the sellers whose nicks hold markup and URL syntax), driven like a user
// through the real browser engine. The sandbox serves https, as the demo's does, and the
// deployment trusts its authority (Deployment::caFile) for the clients and the browser alike. One
// window serves every case; a case that changes the search leaves the first page to be shown again
// by the next case that needs it.
class MainWindowTest : public QObject
{
    Q_OBJECT

public:
    MainWindowTest();
    ~MainWindowTest() override;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void startUpShowsTheFetchedTreeAndTheDesignedControls();
    void listsHoldTheDesignedItemsInOrder_data();
    void listsHoldTheDesignedItemsInOrder();
    void listsDropDownAsPlainListsOfTheirDesignedRows_data();
    void listsDropDownAsPlainListsOfTheirDesignedRows();
    void sellerLinksOpenTheShopsAffiliateLink_data();
    void sellerLinksOpenTheShopsAffiliateLink();
    void keysInTheBrowserAreDroppedWhileLeftClicksFollowLinks();
    void tabVisitsTheControlsInTheirDesignedOrderAndLeavesTheBrowser();
    void categoriesLoadOnceAndThePagerPagesBothWays();
    void aPageOverThreeMegabytesShowsWithItsPicturesAndWorkingLinks();
    void aPageShownAgainTakesItsPicturesFromMemory();
    void enterSearchesWithTheCriteriaShownWhileTheControlsAreDisabled();

private:
    void ShowFirstPage();
    void MarkCurrentDocument();
    void WaitForNewDocumentWithItems(int blocks);
    void ClickInBrowser(const QString &elementExpression);
    void ClickPagerAndWaitForPage(const char *linkText, int pageNo);
    int RequestsFor(const std::string &method) const;

    std::unique_ptr<TemporaryFile> m_caFile;
    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<WindowUnderTest> m_ui;
    bool m_firstPageShown = false; // page 1 of all categories with the criteria at start-up
};

} // namespace velmora
