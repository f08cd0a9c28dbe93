#include "controller/Form1.h"

#include "clients/FilledRows.h"
#include "controller/CategoryList.h"
#include "controller/LinkDecision.h"
#include "controller/MyThread.h"
#include "controller/ResultsPage.h"
#include "controller/SearchConstants.h"
#include "controller/SearchFailure.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <span>
#include <utility>

namespace velmora {

namespace {

// Top-level categories read from a fetched table, and sub-categories read under one node.
constexpr std::size_t kTopLevelRows = 64;
constexpr std::size_t kChildRows = 60;

// The completions of the other runs of the worker, numbered after the two search messages: the
// start-up fetch, a link fetched for opening (a seller's shop or the keyword page) and a node's
// sub-categories.
constexpr int kStartUpDone = WM_SEARCH_FAILED + 1;
constexpr int kLinkFetched = WM_SEARCH_FAILED + 2;
constexpr int kChildrenFetched = WM_SEARCH_FAILED + 3;

bool SameShopLink(const TaobaokeShopInfo &a, const TaobaokeShopInfo &b)
{
    return a.user_id == b.user_id && a.click_url == b.click_url && a.shop_title == b.shop_title
            && a.commission_rate == b.commission_rate;
}

// Fills a client's records from its section; a section that names no gateway uses the
// deployment's (when it gives one).
template <class Traits>
void LoadSection(TXMLData &config, Records<Traits> &records, const std::string &gatewayUrl)
{
    config.Load(records);
    if (records.name.gateway_url.empty()) {
        records.name.gateway_url = gatewayUrl;
    }
}

// The extra group of a section that the window loads only when it is used.
template <class Traits>
typename Traits::Extra LoadExtra(TXMLData &config)
{
    Records<Traits> records;
    config.Load(records);
    return records.extra;
}

} // namespace

TForm1::TForm1(MainWindowView &view, Deployment deployment)
    : m_view(view)
    , m_deployment(std::move(deployment))
    , m_windowCaption(MakeWindowCaption(m_deployment.chatGroup))
{
    ApplyTransportSettings();
    ConfigUrl = m_deployment.siteRoot + m_deployment.configPath;
    m_itemRecords.conditions.nick = m_deployment.affiliateNick;
    PageNo = 1;
    CatRows = nullptr;
    // The view is not built yet: the fetch calls nothing of it until its completion is taken.
    m_startingUp = true;
    m_fetchEnded = !StartWorker([this](const std::stop_token &stop, std::uint64_t run) {
        LoadDeployment(stop, run);
    }); // a fetch that cannot start ends as one with the configuration server down
}

void TForm1::LoadDeployment(const std::stop_token &stop, std::uint64_t run) noexcept
{
    try {
        XMLData1.Http().SetStopToken(stop);
        m_clients.categories.Http().SetStopToken(stop);
        if (XMLData1.LoadKeys(ConfigUrl,
                              m_catsRecords.conditions.app_key,
                              m_catsRecords.conditions.app_secret)
                    == 1
            && !stop.stop_requested()) {
            m_clients.ForEach([signing = XMLData1.RequestSigning()](auto &client) {
                client.SetSigning(signing);
            });
            LoadSection(XMLData1, m_catsRecords, m_deployment.gatewayUrl);
            m_usersRecords.conditions.app_key = m_catsRecords.conditions.app_key;
            m_usersRecords.conditions.app_secret = m_catsRecords.conditions.app_secret;
            m_itemRecords.conditions.app_key = m_catsRecords.conditions.app_key;
            m_itemRecords.conditions.app_secret = m_catsRecords.conditions.app_secret;
            LoadSection(XMLData1, m_itemRecords, m_deployment.gatewayUrl);
            LoadSection(XMLData1, m_usersRecords, m_deployment.gatewayUrl);
            ReadExtras();

            const ATaobaoCatsInfo *rows = nullptr;
            if (m_clients.categories.Query(m_catsRecords, rows) == 1) {
                CatRows = rows;
            }
        }
    } catch (...) {
        // What was fetched stays; without the categories the design-time tree stays.
    }
    PostCompletion(kStartUpDone, run);
}

void TForm1::ReadExtras()
{
    m_extras.publisherId = XMLData1.PublisherId();
    m_extras.items = m_itemRecords.extra;
    m_extras.users = m_usersRecords.extra;
    m_extras.shop = LoadExtra<TaobaoShopTraits>(XMLData1);
    m_extras.shopLink = LoadExtra<TaobaokeShopTraits>(XMLData1);
    m_extras.keywordLink = LoadExtra<TaobaokeListurlTraits>(XMLData1);
}

void TForm1::ApplyDocumentChoices()
{
    m_choices = ReadDocumentChoices(m_extras,
                                    m_view.ListEntries(ChoiceList::Sort),
                                    m_view.ListEntries(ChoiceList::Location));
    m_itemRecords.conditions.nick = AffiliateId();
    // A 2010 document changes nothing of the window.
    ShowMappedEntries(
            ChoiceList::Sort, m_choices.sortValues, m_choices.sellerCredit ? -1 : kCreditSortIndex);
    ShowMappedEntries(ChoiceList::Location, m_choices.locationValues, -1);
    if (!m_choices.sellerCredit) {
        m_view.SetCreditListsShown(false);
    }
    if (m_choices.keywordRoute == KeywordRoute::None) {
        m_view.SetKeywordButtonShown(false);
    }
}

void TForm1::ShowMappedEntries(ChoiceList list, const std::optional<ListValues> &values, int hidden)
{
    if (!values && hidden < 0) {
        return;
    }
    const std::size_t count = values ? values->size() : m_view.ListEntries(list).size();
    std::vector<bool> shown(count, true);
    for (std::size_t i = 0; i < count; ++i) {
        shown[i] = (!values || (*values)[i].has_value()) && static_cast<int>(i) != hidden;
    }
    m_view.ShowListEntries(list, shown);
}

const std::string &TForm1::AffiliateId() const
{
    return m_choices.adzone.empty() ? m_deployment.affiliateNick : m_choices.adzone;
}

void TForm1::ApplyTransportSettings()
{
    const auto transport = std::make_shared<const SharedTransport>(m_deployment.caFile);
    XMLData1.Http().SetReadTimeout(m_deployment.readTimeout);
    XMLData1.Http().SetTransport(transport);
    m_clients.ForEach([this, &transport](auto &client) {
        client.Http().SetReadTimeout(m_deployment.readTimeout);
        client.Http().SetTransport(transport);
    });
}

TForm1::~TForm1()
{
    {
        const std::lock_guard lock(m_postMutex);
        m_closing = true;
    }
    m_worker.reset(); // requests the stop, which abandons the running transfer, and joins
    m_alive.reset();
}

void TForm1::FormCreate()
{
    m_view.ClearTree();
    for (const CategoryEntry &entry : kDesignTimeCategories) {
        m_view.AddTopNode(std::string(entry.name), entry.id);
    }
    // Busy as during a search, which follows the fetch at once.
    m_view.SetCaption(std::string(kSearchingCaption));
    m_view.NavigateBlank();
    m_view.SetControlsEnabled(false);
    m_formCreated = true;
    // A fetch that has ended already goes on at once; its completion, still queued, is stale.
    if (m_fetchEnded || Searching == 0) {
        FinishStartUp();
    }
}

void TForm1::OnStartUpFetched()
{
    m_fetchEnded = true;
    if (m_formCreated) {
        FinishStartUp();
    }
}

void TForm1::FinishStartUp()
{
    if (!m_startingUp) {
        return;
    }
    if (m_worker) {
        m_worker->WaitIdle(); // the fetch posts its completion just before its last step
    }
    m_startingUp = false;
    ApplyDocumentChoices();
    FillCategoryTree();
    m_view.SetCaption(m_windowCaption);
    m_view.SetControlsEnabled(true);
    TreeView1Change(m_view.FirstNode()); // busy again until the first search ends
    m_view.CentreCategoryName();
}

void TForm1::FormClose()
{
    m_view.NavigateBlank();
    // Nothing that is still on its way reaches the window once it closes.
    ++m_run;
    if (m_worker) {
        m_worker->StopRunning();
    }
}

void TForm1::Button1Click()
{
    PageNo = 1;
    StartSearch();
}

void TForm1::StartSearch()
{
    // A search takes over from a command still fetching (whose result is then dropped), never from
    // another search or the start-up fetch.
    if (m_startingUp || (Searching != 0 && !m_commandRunning)) {
        return;
    }
    m_commandRunning = false;
    m_view.SetCaption(std::string(kSearchingCaption));
    Results.assign(kResultRows, Info{});
    NormalizeRanges();
    ShowHtml(EmptyResultsPage());

    if (!StartWorker(
                [this, criteria = TakeCriteria()](const std::stop_token &stop, std::uint64_t run) {
                    RunSearch(criteria, stop, run);
                })) {
        WMSearchFailed();
        return;
    }
    m_view.SetControlsEnabled(false);
}

bool TForm1::StartWorker(std::function<void(std::stop_token, std::uint64_t)> body)
{
    const std::uint64_t run = ++m_run;
    try {
        if (!m_worker) {
            m_worker = std::make_unique<TMyThread>(Searching);
        }
        m_worker->Run([body = std::move(body), run](std::stop_token stop) {
            body(std::move(stop), run);
        });
    } catch (...) {
        return false;
    }
    return true;
}

void TForm1::NormalizeRanges()
{
    const int lowestPrice = m_view.LowestPrice();
    const int highestPrice = m_view.HighestPrice();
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

std::string TForm1::SortValue(const SearchCriteria &criteria) const
{
    if (!m_choices.sellerCredit && criteria.sortIndex == kCreditSortIndex) {
        return {};
    }
    if (m_choices.sortValues) {
        const auto at = static_cast<std::size_t>(criteria.sortIndex);
        return at < m_choices.sortValues->size() ? (*m_choices.sortValues)[at].value_or("")
                                                 : std::string();
    }
    return std::string(SortKeyAt(criteria.sortIndex));
}

std::string TForm1::AreaValue(const SearchCriteria &criteria) const
{
    if (m_choices.locationValues) {
        const auto at = static_cast<std::size_t>(criteria.locationIndex);
        return at < m_choices.locationValues->size() ? (*m_choices.locationValues)[at].value_or("")
                                                     : std::string();
    }
    return AreaFor(criteria.locationIndex, criteria.locationText);
}

SearchCriteria TForm1::TakeCriteria() const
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
    criteria.pageNo = PageNo;
    return criteria;
}

void TForm1::RunSearch(const SearchCriteria &criteria,
                       const std::stop_token &stop,
                       std::uint64_t run) noexcept
{
    int message = WM_SEARCH_FAILED;
    try {
        m_clients.items.Http().SetStopToken(stop);
        m_clients.users.Http().SetStopToken(stop);
        m_searchFailureText = kNoItemsFoundText;
        if (SearchItems(criteria)) {
            if (m_choices.sellerCredit && !stop.stop_requested()) {
                LoadSellerCredits();
            }
            message = WM_SEARCH_DONE;
        }
    } catch (...) {
        message = WM_SEARCH_FAILED;
    }
    PostCompletion(message, run);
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

bool TForm1::SearchItems(const SearchCriteria &criteria)
{
    m_itemRecords.conditions.keyword = criteria.keyword;
    m_itemRecords.conditions.cid = criteria.categoryId;
    const bool allCategories = criteria.categoryId.empty() || criteria.categoryId == "0";
    if (allCategories && m_choices.allCategoriesId) {
        m_itemRecords.conditions.cid = *m_choices.allCategoriesId;
    }
    // Today's gateway refuses a search with neither a keyword nor a category: the document says
    // what the opening search (all categories, no keyword) asks for instead.
    if (criteria.keyword.empty() && allCategories) {
        if (!m_choices.openingKeyword.empty()) {
            m_itemRecords.conditions.keyword = m_choices.openingKeyword;
        }
        if (!m_choices.openingCategory.empty()) {
            m_itemRecords.conditions.cid = m_choices.openingCategory;
        }
    }
    if (criteria.highestPrice != 0) {
        m_itemRecords.conditions.start_price = std::to_string(criteria.lowestPrice);
        m_itemRecords.conditions.end_price = std::to_string(criteria.highestPrice);
    } else {
        m_itemRecords.conditions.start_price.clear();
        m_itemRecords.conditions.end_price.clear();
    }
    if (m_choices.sellerCredit) {
        m_itemRecords.conditions.start_credit = CreditLevelAt(criteria.lowestCreditIndex);
        m_itemRecords.conditions.end_credit = CreditLevelAt(criteria.highestCreditIndex);
    } else {
        m_itemRecords.conditions.start_credit.clear();
        m_itemRecords.conditions.end_credit.clear();
    }
    m_itemRecords.conditions.area = AreaValue(criteria);
    m_itemRecords.conditions.sort = SortValue(criteria);
    m_itemRecords.conditions.page_no = std::to_string(criteria.pageNo);

    const ATaobaokeItemInfo *items = nullptr;
    if (m_clients.items.Query(m_itemRecords, items) != 1 || !items) {
        m_searchFailureText = SearchFailureText(m_clients.items.LastOutcome());
        return false;
    }
    Results.resize(std::max(Results.size(), static_cast<std::size_t>(kResultRows)));
    std::size_t row = 0;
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
                              .seller_linked = m_choices.shopRoute != ShopRoute::None};
    }
    return true;
}

bool TForm1::LoadSellerCredits()
{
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
    for (const TaobaoUsersInfo &user : FilledRows(*users, &TaobaoUsersInfo::created, kPageRows)) {
        byNick.try_emplace(user.nick, &user);
    }
    const std::size_t rows = FilledRows(Results, &Info::title, kPageRows).size();
    for (Info &row : std::span(Results).first(rows)) {
        const auto found = byNick.find(row.nick);
        if (row.nick.empty() || found == byNick.end()) {
            continue;
        }
        const TaobaoUsersInfo &user = *found->second;
        row.location = user.city != user.state ? user.state + user.city : user.city;
        row.credit_pic_url = BadgeUrlForLevel(m_deployment.rankImageBase, user.seller_credit.level);
    }
    return true;
}

void TForm1::PostCompletion(int message, std::uint64_t run) noexcept
{
    try {
        const std::lock_guard lock(m_postMutex);
        if (m_closing) {
            return;
        }
        std::weak_ptr<int> alive = m_alive;
        m_view.PostToMainThread([this, alive = std::move(alive), message, run] {
            if (alive.lock()) {
                OnCompletion(message, run);
            }
        });
    } catch (...) {
        // Nothing can be handed back; the busy flag is still cleared by the worker.
    }
}

void TForm1::OnCompletion(int message, std::uint64_t run)
{
    if (run != m_run) {
        return; // a newer run has started since; its own completion gives the window back
    }
    // The worker posts its completion just before its last step, which clears the busy flag:
    // the window is given back only once that step is done, or a click made at once would find
    // the run still busy and start nothing.
    if (m_worker) {
        m_worker->WaitIdle();
    }
    switch (message) {
    case kStartUpDone:
        OnStartUpFetched();
        break;
    case kLinkFetched:
        EndCommand();
        OpenWebAddress(m_fetchedLink);
        break;
    case kChildrenFetched:
        EndCommand();
        ShowChildCategories(m_expandingNode, m_fetchedChildren);
        break;
    case WM_SEARCH_DONE:
        WMSearchDone(run);
        break;
    default:
        WMSearchFailed();
        break;
    }
}

void TForm1::WMSearchDone(std::uint64_t run)
{
    const std::string page =
            m_resultsPageRun == run ? std::move(m_resultsPage) : BuildResultsPage(Results);
    m_resultsPageRun = 0;
    ShowHtml(page);
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
    m_view.FocusCategoryTree();
}

void TForm1::WMSearchFailed()
{
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
    m_view.ShowWarning(m_searchFailureText, m_windowCaption);
    m_view.FocusCategoryTree();
}

void TForm1::ShowHtml(const std::string &html)
{
    m_view.ShowPage(html);
}

void TForm1::WebBrowser1BeforeNavigate2(const std::string &address, bool &cancel)
{
    const LinkDecision decision = DecideLink(address);
    cancel = !decision.BrowserGoesOn();
    switch (decision.command) {
    case LinkCommand::Previous:
        if (PageNo > 1) {
            --PageNo;
            StartSearch();
        }
        break;
    case LinkCommand::Next:
        if (PageNo < std::numeric_limits<std::int32_t>::max()) {
            ++PageNo;
            StartSearch();
        }
        break;
    case LinkCommand::Seller:
        OpenShop(decision);
        break;
    case LinkCommand::Blank:
    case LinkCommand::Item:
    case LinkCommand::Ignore:
        break;
    }
}

bool TForm1::StartCommand(std::function<int(const std::stop_token &)> fetch)
{
    if (m_startingUp || (Searching != 0 && !m_commandRunning)) {
        return false;
    }
    if (!StartWorker(
                [this, fetch = std::move(fetch)](const std::stop_token &stop, std::uint64_t run) {
                    int message = kLinkFetched;
                    try {
                        message = fetch(stop);
                    } catch (...) {
                        // What the fetch left stands for nothing fetched.
                    }
                    PostCompletion(message, run);
                })) {
        return false;
    }
    m_commandRunning = true;
    m_view.SetCaption(std::string(kSearchingCaption));
    m_view.SetControlsEnabled(false);
    return true;
}

void TForm1::EndCommand()
{
    m_commandRunning = false;
    m_view.SetControlsEnabled(true);
    m_view.SetCaption(m_windowCaption);
}

void TForm1::OpenShop(const LinkDecision &seller)
{
    switch (m_choices.shopRoute) {
    case ShopRoute::LookupThenConverter:
        StartCommand([this, nick = seller.nick](const std::stop_token &stop) {
            m_fetchedLink = FetchShopLink(nick, stop);
            return kLinkFetched;
        });
        break;
    case ShopRoute::ConverterBySellerId:
        if (!seller.sellerId.empty()) {
            StartCommand([this, sellerId = seller.sellerId](const std::stop_token &stop) {
                m_fetchedLink = FetchShopLinkBySellerId(sellerId, stop);
                return kLinkFetched;
            });
        }
        break;
    case ShopRoute::AddressTemplate:
        if (!m_startingUp) {
            OpenWebAddress(
                    FillAddressTemplate(m_choices.shopAddress,
                                        {{"seller_id", seller.sellerId}, {"nick", seller.nick}}));
        }
        break;
    case ShopRoute::None:
        break;
    }
}

std::string TForm1::FetchShopLink(const std::string &nick, const std::stop_token &stop)
{
    m_clients.shop.Http().SetStopToken(stop);
    m_clients.shopLink.Http().SetStopToken(stop);
    Records<TaobaoShopTraits> shopRecords;
    shopRecords.conditions.app_key = m_itemRecords.conditions.app_key;
    shopRecords.conditions.app_secret = m_itemRecords.conditions.app_secret;
    shopRecords.conditions.nick = nick;
    LoadSection(XMLData1, shopRecords, m_deployment.gatewayUrl);
    const TaobaoShopInfo *shop = nullptr;
    if (m_clients.shop.Query(shopRecords, shop) != 1 || !shop || stop.stop_requested()) {
        return {};
    }
    return ConvertShopLink(shop->sid, stop);
}

std::string TForm1::FetchShopLinkBySellerId(const std::string &sellerId,
                                            const std::stop_token &stop)
{
    m_clients.shopLink.Http().SetStopToken(stop);
    return ConvertShopLink(sellerId, stop);
}

std::string TForm1::ConvertShopLink(const std::string &sid, const std::stop_token &stop)
{
    m_clients.shopLink.Http().SetStopToken(stop);
    Records<TaobaokeShopTraits> linkRecords;
    linkRecords.conditions.app_key = m_itemRecords.conditions.app_key;
    linkRecords.conditions.app_secret = m_itemRecords.conditions.app_secret;
    linkRecords.conditions.nick = AffiliateId();
    linkRecords.conditions.sids = sid;
    LoadSection(XMLData1, linkRecords, m_deployment.gatewayUrl);
    // The link client never empties its rows: an answer without shops leaves row 0 holding the
    // shop of an earlier call, which must not open for this seller.
    const TaobaokeShopInfo before = m_clients.shopLink.Results()[0];
    const ATaobaokeShopInfo *links = nullptr;
    if (m_clients.shopLink.Query(linkRecords, links) != 1 || !links) {
        return {};
    }
    const TaobaokeShopInfo &link = (*links)[0];
    if (SameShopLink(link, before) && m_linkedShopSid != sid) {
        return {};
    }
    m_linkedShopSid = sid;
    return WithScheme(link.click_url);
}

void TForm1::Button2Click()
{
    if (m_startingUp) {
        return;
    }
    const std::string keyword = m_view.KeywordText();
    if (keyword.empty()) {
        m_view.ShowWarning(std::string(kEnterKeywordText), m_windowCaption);
        return;
    }
    if (m_choices.keywordRoute == KeywordRoute::AddressTemplate) {
        OpenWebAddress(FillAddressTemplate(m_choices.keywordAddress,
                                           {{"keyword", keyword}, {"pid", m_choices.publisherId}}));
        return;
    }
    if (m_choices.keywordRoute == KeywordRoute::None) {
        return;
    }
    StartCommand([this, keyword](const std::stop_token &stop) {
        m_fetchedLink = FetchKeywordLink(keyword, stop);
        return kLinkFetched;
    });
}

std::string TForm1::FetchKeywordLink(const std::string &keyword, const std::stop_token &stop)
{
    m_clients.keywordLink.Http().SetStopToken(stop);
    Records<TaobaokeListurlTraits> records;
    records.conditions.q = keyword;
    records.conditions.nick = AffiliateId();
    records.conditions.app_key = m_itemRecords.conditions.app_key;
    records.conditions.app_secret = m_itemRecords.conditions.app_secret;
    LoadSection(XMLData1, records, m_deployment.gatewayUrl);
    const TaobaokeListurlInfo *link = nullptr;
    if (m_clients.keywordLink.Query(records, link) != 1 || !link) {
        return {};
    }
    return WithScheme(link->keyword_click_url);
}

void TForm1::Label5Click()
{
    OpenWebAddress(m_deployment.webAddress);
}

void TForm1::Label5MouseMove()
{
    m_view.SetLinkLabelHighlighted(true);
}

void TForm1::Label5MouseLeave()
{
    m_view.SetLinkLabelHighlighted(false);
}

void TForm1::OpenWebAddress(const std::string &url)
{
    if (IsWebAddress(url)) {
        m_view.OpenInSystemBrowser(url);
    }
}

void TForm1::FillCategoryTree()
{
    if (CatRows) {
        m_view.ClearTree();
        m_view.AddTopNode(std::string(kAllCategoriesName), 0);
        for (const TaobaoCatsInfo &row :
             FilledRows(*CatRows, &TaobaoCatsInfo::name, kTopLevelRows)) {
            const auto id = ParseCategoryId(row.cid);
            if (IsExcludedCategory(row.name) || !id) {
                continue;
            }
            const TreeNode node = m_view.AddTopNode(row.name, *id);
            m_view.AddChildNode(node, {}, 0); // placeholder: loaded on first expansion
        }
    }
    m_view.SetLowestCreditIndex(0);
    m_view.SetHighestCreditIndex(static_cast<int>(CreditLevels.size()) - 1);
}

void TForm1::TreeView1Expanding(TreeNode node)
{
    // Loaded once: the placeholder child, which has no text, stands for children not loaded yet.
    if (m_startingUp || !node || m_view.ChildCount(node) == 0
        || !m_view.NodeText(m_view.Child(node, 0)).empty()) {
        return;
    }
    const TreeNode before = m_expandingNode;
    m_expandingNode = node;
    const bool started = StartCommand(
            [this, parentCid = std::to_string(m_view.NodeId(node))](const std::stop_token &stop) {
                m_fetchedChildren = FetchChildCategories(parentCid, stop);
                return kChildrenFetched;
            });
    if (!started) {
        m_expandingNode = before;
    }
}

const ATaobaoCatsInfo *TForm1::FetchChildCategories(const std::string &parentCid,
                                                    const std::stop_token &stop)
{
    m_clients.categories.Http().SetStopToken(stop);
    m_catsRecords.conditions.parent_cid = parentCid;
    const ATaobaoCatsInfo *rows = nullptr;
    if (m_clients.categories.Query(m_catsRecords, rows) != 1 || !rows) {
        return nullptr;
    }
    CatRows = rows;
    return rows;
}

void TForm1::ShowChildCategories(TreeNode node, const ATaobaoCatsInfo *rows)
{
    // A node whose load failed keeps no placeholder, and is not loaded again.
    m_view.RemoveChildren(node);
    if (!rows) {
        return;
    }
    for (const TaobaoCatsInfo &row : FilledRows(*rows, &TaobaoCatsInfo::name, kChildRows)) {
        if (const auto id = ParseCategoryId(row.cid)) {
            m_view.AddChildNode(node, row.name, *id);
        }
    }
}

void TForm1::TreeView1Change(TreeNode node)
{
    if (Searching != 0 || m_startingUp || !node) {
        return;
    }
    m_view.SetKeywordText({});
    m_view.SetCategoryName(m_view.NodeText(node));
    CategoryId = std::to_string(m_view.NodeId(node));
    PageNo = 1;
    StartSearch();
}

} // namespace velmora
