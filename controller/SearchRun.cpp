/*
 * Carries one item search from the window to the results page across two threads. Start, on the
 * main thread, resets Results, orders the price and credit ranges, copies the criteria and hands
 * RunSearch to the worker runs. RunSearch, on the worker, queries the item search and optionally
 * the seller lookup, then posts a done or failed message tagged with its run number and prebuilds
 * the page. WMSearchDone and WMSearchFailed, back on the main thread, show the outcome and enable
 * the controls again. Results, m_searchFailureText and the prebuilt page are written by the worker
 * and read by these handlers.
 */
#include "controller/SearchRun.h"

#include "clients/FilledRows.h"
#include "controller/DocumentChoices.h"
#include "controller/ResultsPage.h"
#include "controller/SearchConstants.h"
#include "controller/SearchFailure.h"
#include "controller/WindowChoices.h"
#include "controller/WorkerRuns.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <utility>

namespace velmora {

SearchRun::SearchRun(MainWindowView &view,
                     WorkerRuns &runs,
                     ServiceClients &clients,
                     const WindowChoices &choices,
                     const Deployment &deployment,
                     const std::string &windowCaption)
    : m_view(view)
    , m_runs(runs)
    , m_clients(clients)
    , m_choices(choices)
    , m_deployment(deployment)
    , m_windowCaption(windowCaption)
{}

void SearchRun::Start()
{
    m_view.SetCaption(std::string(kSearchingCaption));
    // Empty rows replace the previous search's, and BuildResultsPage stops at the first empty
    // title.
    Results.assign(kResultRows, Info{});
    // The ranges are ordered before TakeCriteria reads them, so the worker's copy and the window
    // agree.
    NormalizeRanges();
    m_view.ShowPage(EmptyResultsPage());

    if (!m_runs.Start(
                [this, criteria = TakeCriteria()](const std::stop_token &stop, std::uint64_t run) {
                    RunSearch(criteria, stop, run);
                })) {
        // The run was not accepted, so the warning shows at once with the current failure text,
        // and the controls were never disabled.
        WMSearchFailed();
        return;
    }
    // Controls are disabled only once the run is accepted, and WMSearchDone or WMSearchFailed
    // enables them again.
    m_view.SetControlsEnabled(false);
}

void SearchRun::NormalizeRanges()
{
    const int lowestPrice = m_view.LowestPrice();
    const int highestPrice = m_view.HighestPrice();
    // Example: lowest 50 and highest 0 become 0 and 50, which SearchItems then sends as a price
    // range.
    if (lowestPrice > highestPrice) {
        m_view.SetLowestPrice(highestPrice);
        m_view.SetHighestPrice(lowestPrice);
    }
    const int lowestCredit = m_view.LowestCreditIndex();
    const int highestCredit = m_view.HighestCreditIndex();
    if (lowestCredit > highestCredit) {
        m_view.SetLowestCreditIndex(highestCredit);
        m_view.SetHighestCreditIndex(lowestCredit);
    }
}

SearchCriteria SearchRun::TakeCriteria() const
{
    SearchCriteria criteria;
    criteria.keyword = m_view.KeywordText();
    criteria.categoryId = CategoryId;
    criteria.lowestPrice = m_view.LowestPrice();
    criteria.highestPrice = m_view.HighestPrice();
    criteria.lowestCreditIndex = m_view.LowestCreditIndex();
    criteria.highestCreditIndex = m_view.HighestCreditIndex();
    criteria.locationIndex = m_view.LocationIndex();
    criteria.locationText = m_view.LocationText();
    criteria.sortIndex = m_view.SortIndex();
    criteria.pageNo = m_pageNo;
    return criteria;
}

void SearchRun::RunSearch(const SearchCriteria &criteria,
                          const std::stop_token &stop,
                          std::uint64_t run) noexcept
{
    int message = WM_SEARCH_FAILED;
    try {
        m_clients.items.Http().SetStopToken(stop);
        m_clients.users.Http().SetStopToken(stop);
        // Reset for each run, so a failure that never reaches the gateway shows the no-items text
        // rather than an earlier run's reason.
        m_searchFailureText = kNoItemsFoundText;
        if (SearchItems(criteria)) {
            // Once a stop is requested the lookup is skipped. Its failure still counts as done,
            // leaving the item rows' places and no badges.
            if (m_choices.Choices().sellerCredit && !stop.stop_requested()) {
                LoadSellerCredits();
            }
            message = WM_SEARCH_DONE;
        }
    } catch (...) {
        message = WM_SEARCH_FAILED;
    }
    m_runs.Post(message, run);
    // Waking the main thread takes about as long as building the page, so the page is built
    // meanwhile: as the run's last step, which the main thread waits for before it shows it.
    if (message == WM_SEARCH_DONE) {
        try {
            m_resultsPage = BuildResultsPage(Results);
            m_resultsPageRun = run;
        } catch (...) {
            m_resultsPageRun = 0; // the main thread builds it
        }
    }
}

bool SearchRun::SearchItems(const SearchCriteria &criteria)
{
    const DocumentChoices &choices = m_choices.Choices();
    m_itemRecords.conditions.keyword = criteria.keyword;
    m_itemRecords.conditions.cid = criteria.categoryId;
    // An empty id and "0" both mean all categories, which the document may map to an id of its
    // own.
    const bool allCategories = criteria.categoryId.empty() || criteria.categoryId == "0";
    if (allCategories && choices.allCategoriesId) {
        m_itemRecords.conditions.cid = *choices.allCategoriesId;
    }
    // Today's gateway refuses a search with neither a keyword nor a category: the document says
    // what the opening search (all categories, no keyword) asks for instead.
    if (criteria.keyword.empty() && allCategories) {
        if (!choices.openingKeyword.empty()) {
            m_itemRecords.conditions.keyword = choices.openingKeyword;
        }
        if (!choices.openingCategory.empty()) {
            m_itemRecords.conditions.cid = choices.openingCategory;
        }
    }
    // The records are reused between runs, so every optional condition is cleared when unused.
    if (criteria.highestPrice != 0) {
        m_itemRecords.conditions.start_price = std::to_string(criteria.lowestPrice);
        m_itemRecords.conditions.end_price = std::to_string(criteria.highestPrice);
    } else {
        m_itemRecords.conditions.start_price.clear();
        m_itemRecords.conditions.end_price.clear();
    }
    if (choices.sellerCredit) {
        m_itemRecords.conditions.start_credit = CreditLevelAt(criteria.lowestCreditIndex);
        m_itemRecords.conditions.end_credit = CreditLevelAt(criteria.highestCreditIndex);
    } else {
        m_itemRecords.conditions.start_credit.clear();
        m_itemRecords.conditions.end_credit.clear();
    }
    m_itemRecords.conditions.area = m_choices.AreaValue(criteria);
    m_itemRecords.conditions.sort = m_choices.SortValue(criteria);
    m_itemRecords.conditions.page_no = std::to_string(criteria.pageNo);

    const ATaobaokeItemInfo *items = nullptr;
    // Any result but 1, or no answer, fails the search, and the gateway's outcome picks the
    // warning text.
    if (m_clients.items.Query(m_itemRecords, items) != 1 || !items) {
        m_searchFailureText = SearchFailureText(m_clients.items.LastOutcome());
        return false;
    }
    Results.resize(std::max(Results.size(), static_cast<std::size_t>(kResultRows)));
    std::size_t row = 0;
    // A row with an empty nick shows the shop title instead. Whether the seller is a link depends
    // only on the document's shop route.
    for (const TaobaokeItemInfo &item : FilledRows(*items, &TaobaokeItemInfo::title, kPageRows)) {
        // Without a seller lookup the place comes with the row; so do the credit and the place
        // of a lookup, which overwrites them.
        Results[row++] = Info{.pic_url = WithScheme(item.pic_url),
                              .price = item.price,
                              .title = item.title,
                              .click_url = WithScheme(item.click_url),
                              .nick = item.nick.empty() ? item.shop_title : item.nick,
                              .location = ShownPlace(item.location),
                              .credit_pic_url = {},
                              .seller_id = item.seller_id,
                              .seller_linked = choices.shopRoute != ShopRoute::None};
    }
    return true;
}

bool SearchRun::LoadSellerCredits()
{
    // Each nick is followed by a comma, so nicks "a" and "b" give "a,b,".
    m_usersRecords.conditions.nicks.clear();
    for (const Info &row : FilledRows(Results, &Info::nick, kPageRows)) {
        m_usersRecords.conditions.nicks += row.nick;
        m_usersRecords.conditions.nicks += ',';
    }
    const ATaobaoUsersInfo *users = nullptr;
    if (m_clients.users.Query(m_usersRecords, users) != 1 || !users) {
        return false;
    }

    // Members are matched to rows by nick: the answer may skip, repeat or reorder sellers.
    std::map<std::string, const TaobaoUsersInfo *, std::less<>> byNick;
    // try_emplace keeps the first member of a nick, so a repeated seller does not replace it.
    for (const TaobaoUsersInfo &user : FilledRows(*users, &TaobaoUsersInfo::created, kPageRows)) {
        byNick.try_emplace(user.nick, &user);
    }
    const std::size_t rows = FilledRows(Results, &Info::title, kPageRows).size();
    for (Info &row : std::span(Results).first(rows)) {
        const auto found = byNick.find(row.nick);
        // Rows without a nick never match, even if the answer holds a member with an empty nick.
        if (row.nick.empty() || found == byNick.end()) {
            continue;
        }
        const TaobaoUsersInfo &user = *found->second;
        // State "A" and city "B" give "AB", while equal ones give the city once.
        row.location = user.city != user.state ? user.state + user.city : user.city;
        row.credit_pic_url = BadgeUrlForLevel(m_deployment.rankImageBase, user.seller_credit.level);
    }
    return true;
}

void SearchRun::WMSearchDone(std::uint64_t run)
{
    // The prebuilt page is taken only when it belongs to this very run; otherwise it is built here
    // from Results.
    const std::string page =
            m_resultsPageRun == run ? std::move(m_resultsPage) : BuildResultsPage(Results);
    // Cleared so that a page already moved out is never taken again.
    m_resultsPageRun = 0;
    m_view.ShowPage(page);
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
    m_view.FocusCategoryTree();
}

void SearchRun::WMSearchFailed()
{
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
    // Shows the reason chosen by SearchItems, or the no-items text set when the run began.
    m_view.ShowWarning(m_searchFailureText, m_windowCaption);
    m_view.FocusCategoryTree();
}

} // namespace velmora
