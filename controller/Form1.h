#pragma once

#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "config/XMLData.h"
#include "controller/Deployment.h"
#include "controller/DocumentChoices.h"
#include "controller/Info.h"
#include "controller/LinkDecision.h"
#include "controller/MainWindowView.h"
#include "controller/SearchCriteria.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace velmora {

class TMyThread;

// The main window's logic: start-up, the search run, the results page, the page's link commands
// and the category tree, written against MainWindowView. Every public operation is called on the
// main thread; the search worker reaches the window only through a completion posted with
// MainWindowView::PostToMainThread.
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

    // True while a search or the start-up fetch runs on the worker.
    bool IsSearching() const { return Searching != 0; }

    const std::string &WindowCaption() const { return m_windowCaption; }

private:
    // Every request of the window's logic has the deployment's read time-out and trusts its extra
    // certificate authorities.
    void ApplyTransportSettings();
    // Hands the next run to the worker, started on first use; false when it cannot start.
    bool StartWorker(std::function<void(std::stop_token, std::uint64_t)> body);
    // Worker thread: the configuration and the top-level categories.
    void LoadDeployment(const std::stop_token &stop, std::uint64_t run) noexcept;
    void ReadExtras();
    // Main thread: the start-up fetch's completion, and what follows once FormCreate has run.
    void OnStartUpFetched();
    void FinishStartUp();
    void FillCategoryTree();
    // Main thread, once the start-up fetch has ended: what the document leaves out of the window
    // and what it sends instead of the build's affiliate nick.
    void ApplyDocumentChoices();
    void ShowMappedEntries(ChoiceList list, const std::optional<ListValues> &values, int hidden);
    // The affiliate id sent with the item search and the link methods: the document's adzone,
    // or the build's nick.
    const std::string &AffiliateId() const;
    void ShowHtml(const std::string &html);
    // The commands that fetch on the worker like a search: the busy state shows meanwhile, and a
    // newer command, a search or closing the window drops what the fetch brings. `fetch` runs on
    // the worker and returns the completion to post. False when it cannot start now (during the
    // start-up fetch or a search).
    bool StartCommand(std::function<int(const std::stop_token &)> fetch);
    void EndCommand();
    void OpenShop(const LinkDecision &seller);
    // Worker thread: the link to open, or empty when there is none.
    std::string FetchShopLink(const std::string &nick, const std::stop_token &stop);
    std::string FetchShopLinkBySellerId(const std::string &sellerId, const std::stop_token &stop);
    std::string ConvertShopLink(const std::string &sid, const std::stop_token &stop);
    std::string FetchKeywordLink(const std::string &keyword, const std::stop_token &stop);
    // Worker thread: the node's sub-categories, or null when the fetch failed.
    const ATaobaoCatsInfo *FetchChildCategories(const std::string &parentCid,
                                                const std::stop_token &stop);
    void ShowChildCategories(TreeNode node, const ATaobaoCatsInfo *rows);
    void OpenWebAddress(const std::string &url);
    SearchCriteria TakeCriteria() const;
    // Worker thread: the criteria's values as the gateway wants them.
    std::string SortValue(const SearchCriteria &criteria) const;
    std::string AreaValue(const SearchCriteria &criteria) const;

    // Worker thread.
    void RunSearch(const SearchCriteria &criteria,
                   const std::stop_token &stop,
                   std::uint64_t run) noexcept;
    bool SearchItems(const SearchCriteria &criteria);
    bool LoadSellerCredits();
    void PostCompletion(int message, std::uint64_t run) noexcept;

    // Main thread, from the posted completion.
    void OnCompletion(int message, std::uint64_t run);
    void WMSearchDone(std::uint64_t run);
    void WMSearchFailed();

    MainWindowView &m_view;
    const Deployment m_deployment;
    const std::string m_windowCaption;

    ServiceClients m_clients;
    TXMLData XMLData1;

    // While a run is active the worker owns the item and users records, Results and the two
    // clients it uses; the main thread touches them again only after the run's completion. The
    // records of the other clients are loaded afresh for every call.
    std::string ConfigUrl;
    Records<TaobaokeItemTraits> m_itemRecords;
    Records<TaobaoUsersTraits> m_usersRecords;
    Records<TaobaoCatsTraits> m_catsRecords;
    const ATaobaoCatsInfo *CatRows = nullptr; // rows of the last successful category query
    std::int32_t PageNo = 1;
    PInfo Results;
    std::string CategoryId;
    // What the start-up fetch read beyond the records (worker until its completion), and what the
    // main thread made of it before the first search.
    DocumentExtras m_extras;
    DocumentChoices m_choices;
    // Why the last search failed, in the shopper's words (worker until its completion).
    std::string m_searchFailureText;
    // The results page of the search run m_resultsPageRun, built by the worker as its last step.
    std::string m_resultsPage;
    std::uint64_t m_resultsPageRun = 0;
    // The shop whose link row 0 of the shop link client holds (worker thread).
    std::string m_linkedShopSid;
    // What the last command fetched, handed to the main thread with its completion.
    std::string m_fetchedLink;
    const ATaobaoCatsInfo *m_fetchedChildren = nullptr;
    TreeNode m_expandingNode{};
    bool m_commandRunning = false; // a command's fetch is the worker's latest run

    // True while the start-up fetch runs: the worker owns the configuration reader, the category
    // client and every record, and the handlers that use them do nothing.
    bool m_startingUp = false;
    bool m_fetchEnded = false; // its completion has been taken, or it never started
    bool m_formCreated = false;
    // 1 from the worker's creation (main thread) until its last step (worker thread).
    std::atomic<int> Searching{0};
    // Counts the runs started; a completion of an earlier run than the last one is stale.
    std::uint64_t m_run = 0;
    // Completions hold a weak reference: one that arrives after destruction does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Guards posting against destruction: once closing, the worker no longer calls the view.
    std::mutex m_postMutex;
    bool m_closing = false;
    std::unique_ptr<TMyThread> m_worker;
};

} // namespace velmora
