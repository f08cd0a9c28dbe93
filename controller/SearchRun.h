#pragma once

#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "controller/Deployment.h"
#include "controller/Info.h"
#include "controller/MainWindowView.h"
#include "controller/SearchCriteria.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace velmora {

class WindowChoices;
class WorkerRuns;

// One search: the criteria taken from the window, the item search and the seller lookup on the
// worker, and the page or the failure shown from the run's completion. While a run is active the
// worker owns the item and users records, Results and the two clients it uses; the main thread
// touches them again only after the run's completion.
class SearchRun
{
public:
    SearchRun(MainWindowView &view,
              WorkerRuns &runs,
              ServiceClients &clients,
              const WindowChoices &choices,
              const Deployment &deployment,
              const std::string &windowCaption);

    // Main thread: begins a run for the criteria shown and PageNo; the caller has made sure that
    // none runs.
    void Start();
    // Puts the price bounds and the credit bounds of the view in ascending order.
    void NormalizeRanges();

    // Main thread, from the run's completion.
    void WMSearchDone(std::uint64_t run);
    void WMSearchFailed();

    std::int32_t PageNo() const { return m_pageNo; }

    void SetPageNo(std::int32_t pageNo) { m_pageNo = pageNo; }

    void SetCategoryId(std::string categoryId) { CategoryId = std::move(categoryId); }

    // The records the start-up fetch fills (on the worker, before any search) and whose
    // credentials the link commands borrow.
    Records<TaobaokeItemTraits> &ItemRecords() { return m_itemRecords; }

    Records<TaobaoUsersTraits> &UsersRecords() { return m_usersRecords; }

private:
    SearchCriteria TakeCriteria() const;

    // Worker thread.
    void RunSearch(const SearchCriteria &criteria,
                   const std::stop_token &stop,
                   std::uint64_t run) noexcept;
    bool SearchItems(const SearchCriteria &criteria);
    bool LoadSellerCredits();

    MainWindowView &m_view;
    WorkerRuns &m_runs;
    ServiceClients &m_clients;
    const WindowChoices &m_choices;
    const Deployment &m_deployment;
    const std::string &m_windowCaption;

    Records<TaobaokeItemTraits> m_itemRecords;
    Records<TaobaoUsersTraits> m_usersRecords;
    std::int32_t m_pageNo = 1;
    PInfo Results;
    std::string CategoryId;
    // Why the last search failed, in the shopper's words (worker until its completion).
    std::string m_searchFailureText;
    // The results page of the search run m_resultsPageRun, built by the worker as its last step.
    std::string m_resultsPage;
    std::uint64_t m_resultsPageRun = 0;
};

} // namespace velmora
