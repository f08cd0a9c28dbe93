#include "checker/DeploymentCheck.h"

#include "checker/CallVerdict.h"
#include "checker/ConfigVerdict.h"
#include "checker/RequestVocabulary.h"
#include "checker/TransferVerdict.h"
#include "clients/FilledRows.h"
#include "controller/CategoryList.h"
#include "controller/LinkDecision.h"
#include "controller/SearchConstants.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The top-level categories the program's tree shows of a fetched list.
constexpr std::size_t kTreeCategories = 64;

std::chrono::milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

template <class Traits>
std::string MethodAsSent(const typename Traits::Conditions &conditions)
{
    return conditions.method.empty() ? std::string(Traits::kMethod) : conditions.method;
}

StepReport Report(std::string_view step,
                  std::string method,
                  Verdict verdict,
                  std::chrono::milliseconds elapsed)
{
    return {std::string(step),
            std::move(method),
            verdict.passed ? StepResult::Passed : StepResult::Failed,
            std::move(verdict.outcome),
            elapsed,
            std::move(verdict.advice)};
}

void ReplaceAll(std::string &text, const std::string &secret)
{
    constexpr std::string_view kMask = "(secret)";
    if (secret.empty()) {
        return;
    }
    // The search goes on after the mask just put in: the secret may be part of the mask itself.
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kMask.size())) {
        text.replace(at, secret.size(), kMask);
    }
}

// The item search a shopper starts by typing the keyword into the window as it opens and
// pressing the search button: every category (the tree's first node), no price range, the
// credit lists at their first and last entries, every location, the first sort order, page 1.
void FillOpeningSearch(TaobaokeItemConditions &conditions, const std::string &keyword)
{
    conditions.keyword = keyword;
    conditions.cid = "0";
    conditions.start_credit = CreditLevelAt(0);
    conditions.end_credit = CreditLevelAt(static_cast<int>(CreditLevels.size()) - 1);
    conditions.area = AreaFor(0, {});
    conditions.sort = SortKeyAt(0);
    conditions.page_no = "1";
}

Verdict LinkVerdict(const std::string &link, const std::string &element)
{
    if (!IsWebAddress(link)) {
        return {false,
                "no link",
                {"the answer holds no http or https link, so the program opens nothing: check "
                 + element}};
    }
    return {true, "link " + link, {}};
}

} // namespace

DeploymentCheck::DeploymentCheck(CheckSettings settings)
    : m_settings(std::move(settings))
{
    m_config.Http().SetReadTimeout(m_settings.deployment.readTimeout);
    m_config.Http().SetCaFile(m_settings.deployment.caFile);
    m_clients.ForEach([this](auto &client) {
        client.Http().SetReadTimeout(m_settings.deployment.readTimeout);
        client.Http().SetCaFile(m_settings.deployment.caFile);
    });
}

std::string DeploymentCheck::ConfigUrl() const
{
    return m_settings.deployment.siteRoot + m_settings.deployment.configPath;
}

std::vector<StepReport> DeploymentCheck::Run()
{
    m_steps.clear();
    if (CheckDocumentAndKeys()) {
        CheckSections();
        CheckRequests();
    }
    return std::move(m_steps);
}

bool DeploymentCheck::CheckDocumentAndKeys()
{
    const auto start = Clock::now();
    const int loaded = m_config.LoadKeys(ConfigUrl(), m_appKey, m_appSecret);
    const auto elapsed = Since(start);
    const ConfigOutcome &outcome = m_config.LastOutcome();
    const TransferTarget target{"the configuration server",
                                ConfigUrl(),
                                "VELMORA_SITE_ROOT and VELMORA_CONFIG_PATH (or --site-root and "
                                "--config-path)",
                                m_settings.deployment.readTimeout};
    const Verdict document = DocumentVerdict(outcome, target);
    const bool fetched = document.passed;
    Add(Report(StepName::kDocument, {}, document, elapsed));
    if (!fetched) {
        Skip(std::string(StepName::kKeys), {}, "needs the configuration document");
        SkipSections("needs the configuration document");
        SkipRequests("needs the configuration document");
        return false;
    }
    Add(Report(StepName::kKeys, {}, KeysVerdict(outcome, m_appKey, m_appSecret), {}));
    if (loaded != 1) {
        // The program stops its start-up here, with no credentials.
        SkipSections("needs the keys");
        SkipRequests("needs the keys");
        return false;
    }
    return true;
}

void DeploymentCheck::CheckSections()
{
    m_item.conditions.nick = m_settings.deployment.affiliateNick;
    m_shopLink.conditions.nick = m_settings.deployment.affiliateNick;
    m_keywordLink.conditions.nick = m_settings.deployment.affiliateNick;
    m_keywordLink.conditions.q = m_settings.keyword;
    SectionStep(m_item);
    SectionStep(m_users);
    SectionStep(m_cats);
    SectionStep(m_shop);
    SectionStep(m_shopLink);
    SectionStep(m_keywordLink);
}

template <class Traits>
void DeploymentCheck::SectionStep(Records<Traits> &records)
{
    const auto start = Clock::now();
    m_config.Load(records);
    const auto elapsed = Since(start);
    records.conditions.app_key = m_appKey;
    records.conditions.app_secret = m_appSecret;
    Add(Report(std::string(StepName::kSectionStep) + std::string(Traits::kSection),
               MethodAsSent<Traits>(records.conditions),
               SectionVerdict(m_config.LastOutcome()),
               elapsed));
}

void DeploymentCheck::CheckRequests()
{
    if (ItemSearch()) {
        SellerLookup();
    } else {
        Skip(std::string(StepName::kSellerLookup),
             MethodAsSent<TaobaoUsersTraits>(m_users.conditions),
             "needs a seller from the item search");
    }
    Categories();
    const auto skipShopLink = [this] {
        Skip(std::string(StepName::kShopLink),
             MethodAsSent<TaobaokeShopTraits>(m_shopLink.conditions),
             "needs the shop from the shop lookup");
    };
    if (m_seller.empty()) {
        Skip(std::string(StepName::kShopLookup),
             MethodAsSent<TaobaoShopTraits>(m_shop.conditions),
             "needs a seller from the item search");
        skipShopLink();
    } else if (ShopLookup()) {
        ShopLink();
    } else {
        skipShopLink();
    }
    KeywordLink();
}

template <class Traits, class Judge>
bool DeploymentCheck::CallStep(std::string step,
                               TServiceClient<Traits> &client,
                               const Records<Traits> &records,
                               std::vector<RequiredInput> inputs,
                               Judge judge)
{
    const typename Traits::Result *result = nullptr;
    const auto start = Clock::now();
    const int answered = client.Query(records, result);
    const auto elapsed = Since(start);
    const CallOutcome &outcome = client.LastOutcome();
    Verdict verdict;
    if (answered == 1 && result) {
        verdict = judge(*result);
    } else {
        verdict = CallVerdict(
                outcome,
                VocabularyOf<Traits>(records.conditions, records.info, records.name, records.xml),
                m_settings.deployment.readTimeout);
    }
    if (outcome.status == CallStatus::MissingValues) {
        verdict.advice.clear();
        inputs.push_back({"the application key and secret (api/app_key, api/app_sec)",
                          m_appKey + m_appSecret});
        for (const RequiredInput &input : inputs) {
            if (input.value.empty()) {
                verdict.advice.push_back(std::string(input.what) + " is empty");
            }
        }
    }
    const bool passed = verdict.passed;
    Add(Report(step, MethodAsSent<Traits>(records.conditions), std::move(verdict), elapsed));
    return passed;
}

bool DeploymentCheck::ItemSearch()
{
    FillOpeningSearch(m_item.conditions, m_settings.keyword);
    return CallStep(
            std::string(StepName::kItemSearch),
            m_clients.items,
            m_item,
            {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_item.conditions.nick}},
            [this](const ATaobaokeItemInfo &items) -> Verdict {
                const std::size_t rows = FilledRows(items, &TaobaokeItemInfo::title).size();
                if (rows == 0) {
                    return {false,
                            "no items",
                            {"the search for \"" + m_settings.keyword
                             + "\" found nothing (or TaobaokeItem/back/title names no field of "
                               "the answer), so the steps that need a seller cannot run: try "
                               "--keyword with a word your marketplace has"}};
                }
                if (rows > static_cast<std::size_t>(kPageRows)) {
                    return {false,
                            "more than " + std::to_string(kPageRows) + " items",
                            {"the answer holds more items than a page shows ("
                             + std::to_string(kPageRows)
                             + "); the program drops the rest: the gateway must answer a page "
                               "at a time"}};
                }
                if (items[0].nick.empty()) {
                    return {false,
                            "items without seller",
                            {"the first item has no seller nick: check TaobaokeItem/back/nick"}};
                }
                m_seller = items[0].nick;
                const std::string &total = items[0].total_results;
                return {true,
                        std::to_string(rows) + " items" + (total.empty() ? "" : " of " + total)
                                + ", first seller " + m_seller,
                        {}};
            });
}

void DeploymentCheck::SellerLookup()
{
    // The program lists every seller of the page, each followed by a comma; here the first one.
    m_users.conditions.nicks = m_seller + ",";
    CallStep(std::string(StepName::kSellerLookup),
             m_clients.users,
             m_users,
             {{"the seller's nick", m_users.conditions.nicks}},
             [this](const ATaobaoUsersInfo &users) -> Verdict {
                 // The program reads members up to the first without a creation date.
                 const std::size_t rows = FilledRows(users, &TaobaoUsersInfo::created).size();
                 if (rows > 1) {
                     return {false,
                             "more members than asked for",
                             {"asked for one seller, the answer holds " + std::to_string(rows)
                              + " members or more: the gateway must answer the sellers asked "
                                "for"}};
                 }
                 if (rows == 0 || users[0].nick != m_seller) {
                     return {false,
                             "seller not found",
                             {"the answer holds no member for " + m_seller
                              + ", so the page shows no place and no credit badge: check "
                                "TaobaoUsers/back (nick and created) and TaobaoUsers/xmlname"}};
                 }
                 const std::string &level = users[0].seller_credit.level;
                 if (BadgeUrlForLevel(m_settings.deployment.rankImageBase, level).empty()) {
                     return {false,
                             "no credit level",
                             {"the seller's credit level \"" + level
                              + "\" is no level from 1 to 20, so no badge shows: check "
                                "TaobaoUsers/back/buyer_credit/lever and "
                                "TaobaoUsers/xmlname/seller_credit"}};
                 }
                 return {true, "seller " + m_seller + ", credit level " + level, {}};
             });
}

void DeploymentCheck::Categories()
{
    CallStep(std::string(StepName::kCategories),
             m_clients.categories,
             m_cats,
             {},
             [](const ATaobaoCatsInfo &categories) -> Verdict {
                 const std::size_t rows = FilledRows(categories, &TaobaoCatsInfo::name).size();
                 if (rows == 0) {
                     return {false,
                             "no categories",
                             {"the answer holds no named category, so the tree keeps its "
                              "built-in list: check TaobaoCats/back/name"}};
                 }
                 if (rows > kTreeCategories) {
                     return {false,
                             "more than " + std::to_string(kTreeCategories) + " categories",
                             {"the tree shows the first " + std::to_string(kTreeCategories)
                              + " top-level categories; the answer holds more, which are left "
                                "out"}};
                 }
                 return {true, std::to_string(rows) + " categories", {}};
             });
}

bool DeploymentCheck::ShopLookup()
{
    m_shop.conditions.nick = m_seller;
    return CallStep(std::string(StepName::kShopLookup),
                    m_clients.shop,
                    m_shop,
                    {{"the seller's nick", m_shop.conditions.nick}},
                    [this](const TaobaoShopInfo &shop) -> Verdict {
                        if (shop.sid.empty()) {
                            return {false,
                                    "no shop id",
                                    {"the answer holds no shop id, so no shop link can be asked "
                                     "for: check TaobaoShop/back/sid"}};
                        }
                        m_shopId = shop.sid;
                        return {true, "shop " + shop.title + ", id " + shop.sid, {}};
                    });
}

void DeploymentCheck::ShopLink()
{
    m_shopLink.conditions.sids = m_shopId;
    CallStep(std::string(StepName::kShopLink),
             m_clients.shopLink,
             m_shopLink,
             {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_shopLink.conditions.nick},
              {"the shop id", m_shopLink.conditions.sids}},
             [](const ATaobaokeShopInfo &links) -> Verdict {
                 const std::size_t rows = FilledRows(links, &TaobaokeShopInfo::click_url).size();
                 if (rows > 1) {
                     return {false,
                             "more shops than asked for",
                             {"asked for one shop, the answer holds " + std::to_string(rows)
                              + " or more: the gateway must answer the shops asked for"}};
                 }
                 return LinkVerdict(links[0].click_url, "TaobaokeShop/back/click_url");
             });
}

void DeploymentCheck::KeywordLink()
{
    CallStep(std::string(StepName::kKeywordLink),
             m_clients.keywordLink,
             m_keywordLink,
             {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_keywordLink.conditions.nick},
              {"the keyword", m_keywordLink.conditions.q}},
             [](const TaobaokeListurlInfo &link) {
                 return LinkVerdict(link.keyword_click_url,
                                    "TaobaokeListurl/back/keyword_click_url");
             });
}

void DeploymentCheck::Add(StepReport report)
{
    if (!m_appSecret.empty()) {
        ReplaceAll(report.outcome, m_appSecret);
        for (std::string &advice : report.advice) {
            ReplaceAll(advice, m_appSecret);
        }
    }
    m_steps.push_back(std::move(report));
}

void DeploymentCheck::Skip(std::string step, std::string method, std::string reason)
{
    m_steps.push_back(
            {std::move(step), std::move(method), StepResult::Skipped, std::move(reason), {}, {}});
}

void DeploymentCheck::SkipSections(const std::string &reason)
{
    m_clients.ForEach([&](auto &client) {
        using Traits = typename std::remove_reference_t<decltype(client)>::ClientTraits;
        Skip(std::string(StepName::kSectionStep) + std::string(Traits::kSection),
             std::string(Traits::kMethod),
             reason);
    });
}

void DeploymentCheck::SkipRequests(const std::string &reason)
{
    const std::pair<std::string_view, std::string_view> requests[] = {
            {StepName::kItemSearch, TaobaokeItemTraits::kMethod},
            {StepName::kSellerLookup, TaobaoUsersTraits::kMethod},
            {StepName::kCategories, TaobaoCatsTraits::kMethod},
            {StepName::kShopLookup, TaobaoShopTraits::kMethod},
            {StepName::kShopLink, TaobaokeShopTraits::kMethod},
            {StepName::kKeywordLink, TaobaokeListurlTraits::kMethod},
    };
    for (const auto &[step, method] : requests) {
        Skip(std::string(step), std::string(method), reason);
    }
}

} // namespace velmora
