#pragma once

#include "clients/ServiceClients.h"
#include "config/XMLData.h"
#include "controller/CategoryTree.h"
#include "controller/Deployment.h"
#include "controller/LinkCommands.h"
#include "controller/MainWindowView.h"
#include "controller/SearchRun.h"
#include "controller/StartUpFetch.h"
#include "controller/WindowChoices.h"
#include "controller/WorkerCommands.h"
#include "controller/WorkerRuns.h"

#include <cstdint>
#include <string>

namespace velmora {

// The main window's logic, written against MainWindowView: the window's handlers, each handing
// its work to the part that does it (the start-up fetch, the search run, the link commands, the
// category tree, the document's choices), and the start-up sequence that joins them. Every public
// operation is called on the main thread; the worker reaches the window only through a completion
// posted with MainWindowView::PostToMainThread.
class TForm1
{
public:
    // Sets the configuration address, the affiliate nick and page 1, and starts the start-up
    // fetch on the worker: LoadKeys and, when it succeeds, the three sections, the keys copied
    // and the top-level categories. Calls nothing of the view, which may not be built yet. Every
    // request of the window's logic has the deployment's read time-out.
    TForm1(MainWindowView &view, Deployment deployment);
    // Stops a running search or start-up fetch promptly (its transfer is abandoned) and waits for
    // its worker; no completion reaches the view afterwards.
    ~TForm1();
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // The design-time tree, the busy caption and the blank page at once; the controls stay
    // disabled until the start-up fetch has ended. Then: tree from the fetched categories, credit
    // selections 0 and 19, caption, first search (TreeView1Change with the first node), centred
    // category name.
    void FormCreate();
    void FormClose();    // blank page
    void Button1Click(); // "搜索": page 1 of the criteria shown
    void Button2Click(); // "淘宝搜索": keyword affiliate link
    void Label5Click();  // opens the publisher's web address
    void Label5MouseMove();
    void Label5MouseLeave();
    void TreeView1Expanding(TreeNode node); // before a node opens: loads its sub-categories once
    void TreeView1Change(TreeNode node);    // selection changed: page 1 of the node's category
    // Every navigation of the browser, decided before it happens. `address` is the URL as the
    // browser holds it, fully percent-encoded. cancel=false means the browser goes on: for
    // about:blank that is the blank page; for an item link (an http or https address that is no
    // command) the window opens it in the system's web browser.
    void WebBrowser1BeforeNavigate2(const std::string &address, bool &cancel);

    // Starts a run for the criteria shown and PageNo, unless one is running.
    void StartSearch();
    // Puts the price bounds and the credit bounds of the view in ascending order.
    void NormalizeRanges();

    // True while the start-up fetch, a search or a command runs on the worker, or the top-level
    // categories are on their way.
    bool IsSearching() const { return m_runs.Busy() || m_tree.TopLevelPending(); }

    const std::string &WindowCaption() const { return m_windowCaption; }

private:
    // Every request of the window's logic has the deployment's read time-out and trusts its extra
    // certificate authorities.
    void ApplyTransportSettings();
    // Main thread: what follows once the start-up fetch has ended and FormCreate has run.
    void FinishStartUp();
    // Main thread, from the worker's completion of the latest run.
    void OnCompletion(int message, std::uint64_t run);

    MainWindowView &m_view;
    const Deployment m_deployment;
    const std::string m_windowCaption;

    ServiceClients m_clients;
    TXMLData XMLData1;

    WorkerRuns m_runs;         // the start-up fetch, the searches and the commands, one at a time
    WorkerRuns m_topLevelRuns; // the top-level categories, beside the first search
    WorkerCommands m_commands;
    WindowChoices m_choices;
    SearchRun m_search;
    CategoryTree m_tree;
    LinkCommands m_links;
    StartUpFetch m_startUp;
};

} // namespace velmora
