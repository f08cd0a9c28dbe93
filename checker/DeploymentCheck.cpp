/*
 * Plays through the program's start-up and first search against a deployment, and records one
 * StepReport per step. Run first loads the configuration document and its keys. Only when both
 * succeed does it load each client's section and read the document's choices. It then sends one
 * request per service method, each later step taking its input (seller nick, seller id, shop id)
 * from fields an earlier step filled. Steps that cannot run still appear, marked skipped or off
 * with the reason. The loader and every client share one transport and one read time-out.
 */
#include "checker/DeploymentCheck.h"

#include "checker/CallVerdict.h"
#include "checker/ConfigVerdict.h"
#include "checker/TransferVerdict.h"
#include "clients/FilledRows.h"
#include "common/PercentCoding.h"
#include "config/RequestVocabulary.h"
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

// Gives the method name the reports show: the section's method when the document names one,
// otherwise the traits' built-in name.
template <class Traits>
std::string MethodAsSent(const typename Traits::Conditions &conditions)
{
    return conditions.method.empty() ? std::string(Traits::kMethod) : conditions.method;
}

// Turns a Verdict into a passed or failed StepReport, moving out its outcome and advice. Warnings
// are left for the caller to add.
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

// Replaces every occurrence of the secret with "(secret)". For example, secret "ab" turns "xabyab"
// into "x(secret)y(secret)". An empty secret would match at every position, hence the early
// return.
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
// Without seller credit no credit bound is sent; where the document maps the sort orders and the
// places, their first entries send nothing, as the window's first entries do.
void FillOpeningSearch(TaobaokeItemConditions &conditions,
                       const std::string &keyword,
                       const DocumentChoices &choices)
{
    conditions.keyword = keyword;
    // When the document names no all-categories id, "0" is sent instead.
    conditions.cid = choices.allCategoriesId.value_or("0");
    if (choices.sellerCredit) {
        conditions.start_credit = CreditLevelAt(0);
        // The end credit is the last entry of CreditLevels, matching the list's last position in
        // the window.
        conditions.end_credit = CreditLevelAt(static_cast<int>(CreditLevels.size()) - 1);
    }
    conditions.area = choices.locationValues ? std::string() : AreaFor(0, {});
    conditions.sort = choices.sortValues ? std::string() : std::string(SortKeyAt(0));
    conditions.page_no = "1";
}

// The element that switches a section off, when its extra group has one.
template <class Traits>
bool SectionOff(const Records<Traits> &records)
{
    // The requires-expression picks the branch at compile time for each Traits. A section whose
    // extra group has no enabled element is never off.
    if constexpr (requires { records.extra.enabled; }) {
        return SwitchedOff(records.extra.enabled);
    } else {
        return false;
    }
}

// Passes only for an http or https address. The element is named in the advice so the publisher
// knows which element to fix.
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

// The configuration loader and every client get the same read time-out and one transport, built
// once from the deployment's CA file. So every request of the check, including the relay probe,
// goes through the same transport.
DeploymentCheck::DeploymentCheck(CheckSettings settings)
    : m_settings(std::move(settings))
    , m_transport(std::make_shared<const SharedTransport>(m_settings.deployment.caFile))
{
    m_config.Http().SetReadTimeout(m_settings.deployment.readTimeout);
    m_config.Http().SetTransport(m_transport);
    m_clients.ForEach([this](auto &client) {
        client.Http().SetReadTimeout(m_settings.deployment.readTimeout);
        client.Http().SetTransport(m_transport);
    });
}

// Plain concatenation; it relies on the site root ending in / and the path having no leading /,
// which the command line enforces for values it sets.
std::string DeploymentCheck::ConfigUrl() const
{
    return m_settings.deployment.siteRoot + m_settings.deployment.configPath;
}

// Clears m_steps, runs the steps and moves them out, so each Run starts from an empty list. The
// retired-method advice is added only after some call has met a permission error.
std::vector<StepReport> DeploymentCheck::Run()
{
    m_steps.clear();
    if (CheckDocumentAndKeys()) {
        CheckSections();
        CheckRequests();
        if (m_todaysGateway) {
            NameSkippedRetiredMethods();
        }
    }
    return std::move(m_steps);
}

bool DeploymentCheck::CheckDocumentAndKeys()
{
    const auto start = Clock::now();
    // LoadKeys fills m_appKey and m_appSecret. Its return value is tested against 1 further down.
    const int loaded = m_config.LoadKeys(ConfigUrl(), m_appKey, m_appSecret);
    const auto elapsed = Since(start);
    const ConfigOutcome &outcome = m_config.LastOutcome();
    const TransferTarget target{"the configuration server",
                                ConfigUrl(),
                                "VELMORA_SITE_ROOT and VELMORA_CONFIG_PATH (or --site-root and "
                                "--config-path)",
                                m_settings.deployment.readTimeout};
    const Verdict document = DocumentVerdict(outcome, target);
    // Only the document step decides whether a keys verdict is judged at all. A fetched document
    // with broken keys still gets one.
    const bool fetched = document.passed;
    Add(Report(StepName::kDocument, {}, document, elapsed));
    if (!fetched) {
        // Without the document, the keys, every section and the six requests are listed as
        // skipped. No relay refusal step is listed.
        Skip(std::string(StepName::kKeys), {}, "needs the configuration document");
        SkipSections("needs the configuration document");
        SkipRequests("needs the configuration document");
        return false;
    }
    // Signing is read from the fetched document and handed to every client before any section
    // loads or request is sent, so all later calls sign as the document says.
    m_signing = m_config.RequestSigning();
    m_clients.ForEach([this](auto &client) { client.SetSigning(m_signing); });
    StepReport keys =
            Report(StepName::kKeys, {}, KeysVerdict(outcome, m_appKey, m_appSecret, m_signing), {});
    // The warning is added whenever the document itself serves a secret, even when the keys step
    // passes.
    if (m_signing == Signing::Secret && !m_appSecret.empty()) {
        keys.warnings.emplace_back(kPublishedSecretWarning);
    }
    Add(std::move(keys));
    if (loaded != 1) {
        // The program stops its start-up here, with no credentials.
        SkipSections("needs the keys");
        SkipRequests("needs the keys");
        return false;
    }
    return true;
}

// Pairs each network step with the address it used, for the plain-http warning. A section that
// names no gateway_url uses the default gateway. Call this after Run, because the routes and
// gateway names come from the sections CheckSections loaded. The shop link and keyword link appear
// only when their route sends a request; address templates make none.
std::vector<StepAddress> DeploymentCheck::StepAddresses() const
{
    const auto gateway = [](const std::string &named) {
        return named.empty() ? DefaultGatewayUrl() : named;
    };
    std::vector<StepAddress> addresses{{StepName::kDocument, ConfigUrl()},
                                       {StepName::kItemSearch, gateway(m_item.name.gateway_url)},
                                       {StepName::kSellerLookup, gateway(m_users.name.gateway_url)},
                                       {StepName::kCategories, gateway(m_cats.name.gateway_url)},
                                       {StepName::kShopLookup, gateway(m_shop.name.gateway_url)}};
    if (m_choices.shopRoute == ShopRoute::LookupThenConverter
        || m_choices.shopRoute == ShopRoute::ConverterBySellerId) {
        addresses.push_back({StepName::kShopLink, gateway(m_shopLink.name.gateway_url)});
    }
    if (m_choices.keywordRoute == KeywordRoute::Method) {
        addresses.push_back({StepName::kKeywordLink, gateway(m_keywordLink.name.gateway_url)});
    }
    return addresses;
}

// Loads each section, then derives m_choices from the publisher id and the sections' extra groups.
// The affiliate and keyword must be set in the conditions here, before any request of
// CheckRequests is built.
void DeploymentCheck::CheckSections()
{
    SectionStep(m_item);
    SectionStep(m_users);
    SectionStep(m_cats);
    SectionStep(m_shop);
    SectionStep(m_shopLink);
    SectionStep(m_keywordLink);
    m_choices = ReadDocumentChoices({m_config.PublisherId(),
                                     m_item.extra,
                                     m_users.extra,
                                     m_shop.extra,
                                     m_shopLink.extra,
                                     m_keywordLink.extra},
                                    {},
                                    {});
    // The document's adzone stands wherever the build's affiliate nick would.
    const std::string &affiliate =
            m_choices.adzone.empty() ? m_settings.deployment.affiliateNick : m_choices.adzone;
    m_item.conditions.nick = affiliate;
    m_shopLink.conditions.nick = affiliate;
    m_keywordLink.conditions.nick = affiliate;
    m_keywordLink.conditions.q = m_settings.keyword;
}

// Loads one section and copies the keys into its conditions even when the section is off. It then
// records the step as off, or with the section verdict. The step is named kSectionStep followed by
// the section name.
template <class Traits>
void DeploymentCheck::SectionStep(Records<Traits> &records)
{
    const auto start = Clock::now();
    m_config.Load(records);
    const auto elapsed = Since(start);
    records.conditions.app_key = m_appKey;
    records.conditions.app_secret = m_appSecret;
    std::string step = std::string(StepName::kSectionStep) + std::string(Traits::kSection);
    if (SectionOff(records)) {
        Off(std::move(step),
            MethodAsSent<Traits>(records.conditions),
            std::string(Traits::kSection) + "/extra/enabled is \"no\": the program sends no "
                    + MethodAsSent<Traits>(records.conditions));
        return;
    }
    Add(Report(step,
               MethodAsSent<Traits>(records.conditions),
               SectionVerdict(m_config.LastOutcome()),
               elapsed));
}

// Method names are read from the sections before any request is sent. The item search runs first
// because the seller lookup and the shop steps use the seller and seller id it stores.
void DeploymentCheck::CheckRequests()
{
    const std::string usersMethod = MethodAsSent<TaobaoUsersTraits>(m_users.conditions);
    const std::string shopMethod = MethodAsSent<TaobaoShopTraits>(m_shop.conditions);
    const std::string linkMethod = MethodAsSent<TaobaokeShopTraits>(m_shopLink.conditions);
    const bool found = ItemSearch();
    // Without seller credit, the seller lookup is marked off rather than skipped, since the
    // document chose not to use it.
    if (!m_choices.sellerCredit) {
        Off(std::string(StepName::kSellerLookup),
            usersMethod,
            "no member lookup (TaobaoUsers/extra/enabled): the window shows no credit lists and "
            "no badges");
    } else if (found) {
        SellerLookup();
    } else {
        Skip(std::string(StepName::kSellerLookup),
             usersMethod,
             "needs a seller from the item search");
    }
    Categories();
    ShopSteps(shopMethod, linkMethod);
    KeywordLink();
    if (m_signing == Signing::Relay) {
        RelayRefusal();
    }
}

// Builds a request by hand to the item section's gateway, which the verdict treats as the relay.
// It asks for kRefusalProbeMethod, using the document's parameter names for the app key and method
// or their built-in names. It sends no secret, and uses a fresh HttpClient on the shared
// transport.
void DeploymentCheck::RelayRefusal()
{
    const std::string gateway =
            m_item.name.gateway_url.empty() ? DefaultGatewayUrl() : m_item.name.gateway_url;
    const auto nameOr = [](const std::string &name, const char *builtIn) {
        return name.empty() ? std::string(builtIn) : name;
    };
    const std::string url = gateway + "?" + nameOr(m_item.name.app_key, "app_key") + "="
            + EncodeUnsafeBytes(m_appKey) + "&format=xml&" + nameOr(m_item.name.method, "method")
            + "=" + std::string(kRefusalProbeMethod)
            + "&sign_method=md5&timestamp=" + UrlEncode(LocalTimestamp()) + "&v=2.0";
    HttpClient http;
    http.SetReadTimeout(m_settings.deployment.readTimeout);
    http.SetTransport(m_transport);
    const auto start = Clock::now();
    Verdict verdict;
    try {
        // An HttpError means no answer could be judged. The transfer is then judged like any
        // failed transfer, pointing at the document's gateway addresses.
        verdict = RelayRefusalVerdict(http.Get(url), gateway);
    } catch (const HttpError &) {
        verdict = TransferVerdict(http.LastTransfer(),
                                  {"the relay",
                                   gateway,
                                   "the document's gateway addresses",
                                   m_settings.deployment.readTimeout});
    }
    Add(Report(StepName::kRelayRefusal, std::string(kRefusalProbeMethod), verdict, Since(start)));
}

void DeploymentCheck::ShopSteps(const std::string &shopMethod, const std::string &linkMethod)
{
    const std::string shopLink(StepName::kShopLink);
    // The shop lookup is sent only on the LookupThenConverter route; on every other route it is
    // marked off up front.
    if (m_choices.shopRoute != ShopRoute::LookupThenConverter) {
        Off(std::string(StepName::kShopLookup),
            shopMethod,
            "no shop lookup: the seller link goes by the row's seller id (TaobaokeShop/extra)");
    }
    switch (m_choices.shopRoute) {
    case ShopRoute::LookupThenConverter:
        // m_seller is set only when the item search passed, so an empty seller means that search
        // failed.
        if (m_seller.empty()) {
            Skip(std::string(StepName::kShopLookup),
                 shopMethod,
                 "needs a seller from the item search");
            Skip(shopLink, linkMethod, "needs the shop from the shop lookup");
        } else if (ShopLookup()) {
            ShopLink(m_shopId);
        } else {
            Skip(shopLink, linkMethod, "needs the shop from the shop lookup");
        }
        break;
    case ShopRoute::ConverterBySellerId:
        if (m_sellerId.empty()) {
            Skip(shopLink, linkMethod, "needs a seller id from the item search");
        } else {
            ShopLink(m_sellerId);
        }
        break;
    case ShopRoute::AddressTemplate:
        if (m_seller.empty()) {
            Skip(shopLink, {}, "needs a seller from the item search");
        } else {
            // The address template route makes no request. It fills the document's address from
            // the first row's seller id and nick.
            AddressStep(shopLink,
                        FillAddressTemplate(m_choices.shopAddress,
                                            {{"seller_id", m_sellerId}, {"nick", m_seller}}),
                        "TaobaokeShop/extra/address");
        }
        break;
    case ShopRoute::None:
        Off(shopLink,
            linkMethod,
            "sellers are no links: the document names neither a converter nor an address "
            "(TaobaokeShop/extra)");
        break;
    }
}

// Sends one request through the client and judges it. A full answer (Query returned 1 with a
// result) goes to the step's judge; anything else goes to CallVerdict with the section's
// vocabulary. Returns whether the step passed, which callers use to decide whether dependent steps
// run.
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
    // Once any call meets a permission error, m_todaysGateway stays set for the rest of Run, which
    // later enables NameSkippedRetiredMethods.
    m_todaysGateway = m_todaysGateway || IsPermissionError(outcome);
    Verdict verdict;
    if (answered == 1 && result) {
        verdict = judge(*result);
    } else {
        RequestVocabulary vocabulary =
                VocabularyOf<Traits>(records.conditions, records.info, records.name, records.xml);
        if constexpr (requires { records.extra.timestamp; }) {
            // For a section whose timestamp element holds anything but kClockTimestamp, the
            // vocabulary tells CallVerdict about the fixed timestamp and names the element that
            // chooses it.
            if (records.extra.timestamp != kClockTimestamp) {
                vocabulary.fixedTimestamp = std::string(Traits::kFixedTimestamp);
                vocabulary.clockElement = vocabulary.section + "/extra/timestamp";
            }
        }
        verdict = CallVerdict(outcome, vocabulary, m_settings.deployment.readTimeout);
    }
    // On MissingValues, the generic advice is replaced by one line per empty input. The key and
    // secret are tested as one joined string, so their line appears only when both are empty.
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
    FillOpeningSearch(m_item.conditions, m_settings.keyword, m_choices);
    return CallStep(
            std::string(StepName::kItemSearch),
            m_clients.items,
            m_item,
            {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_item.conditions.nick}},
            [this](const ATaobaokeItemInfo &items) -> Verdict {
                // Rows are counted by filled titles. That count decides both "no items" and the
                // per-page limit.
                const std::size_t rows = FilledRows(items, &TaobaokeItemInfo::title).size();
                if (rows == 0) {
                    return {false,
                            "no items",
                            {"the search for \"" + m_settings.keyword
                             + "\" found nothing (or TaobaokeItem/back/title names no field of "
                               "the answer), so the steps that need a seller cannot run: try "
                               "--keyword with a word your marketplace has"}};
                }
                // The program keeps at most kPageRows rows of an answer, so a longer answer fails
                // here.
                if (rows > static_cast<std::size_t>(kPageRows)) {
                    return {false,
                            "more than " + std::to_string(kPageRows) + " items",
                            {"the answer holds more items than a page shows ("
                             + std::to_string(kPageRows)
                             + "); the program drops the rest: the gateway must answer a page "
                               "at a time"}};
                }
                // Rows without nicks show the shop's title as the seller.
                const std::string &seller =
                        items[0].nick.empty() ? items[0].shop_title : items[0].nick;
                if (seller.empty()) {
                    return {false,
                            "items without seller",
                            {"the first item has no seller nick: check TaobaokeItem/back/nick"}};
                }
                // The seller id is demanded only on the route whose converter takes it.
                if (m_choices.shopRoute == ShopRoute::ConverterBySellerId
                    && items[0].seller_id.empty()) {
                    return {false,
                            "items without seller id",
                            {"the first item has no seller id, which the shop link converter "
                             "takes: check TaobaokeItem/back/seller_id"}};
                }
                // The seller and seller id are stored only on a pass. The seller lookup and the
                // shop steps read them from here.
                m_seller = seller;
                m_sellerId = items[0].seller_id;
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
                 // Only one seller was asked for, so two or more rows with a creation date fail
                 // the step.
                 if (rows > 1) {
                     return {false,
                             "more members than asked for",
                             {"asked for one seller, the answer holds " + std::to_string(rows)
                              + " members or more: the gateway must answer the sellers asked "
                                "for"}};
                 }
                 // The first member must carry exactly the nick that was asked for.
                 if (rows == 0 || users[0].nick != m_seller) {
                     return {false,
                             "seller not found",
                             {"the answer holds no member for " + m_seller
                              + ", so the page shows no place and no credit badge: check "
                                "TaobaoUsers/back (nick and created) and TaobaoUsers/xmlname"}};
                 }
                 const std::string &level = users[0].seller_credit.level;
                 // The level passes only when BadgeUrlForLevel builds a badge address from it with
                 // the deployment's image base.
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
                 // Counts named categories. None fails, because the tree keeps its built-in list.
                 // More than kTreeCategories fails too: 65 named rows would leave one out of the
                 // tree.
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

// Asks for the shop of the stored seller. It passes only with a shop id, which it stores in
// m_shopId for ShopLink.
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

void DeploymentCheck::ShopLink(const std::string &sid)
{
    // sid is the shop id on the lookup route and the seller id on the converter route.
    m_shopLink.conditions.sids = sid;
    CallStep(std::string(StepName::kShopLink),
             m_clients.shopLink,
             m_shopLink,
             {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_shopLink.conditions.nick},
              {"the shop id", m_shopLink.conditions.sids}},
             [](const ATaobaokeShopInfo &links) -> Verdict {
                 const std::size_t rows = FilledRows(links, &TaobaokeShopInfo::click_url).size();
                 // Only one shop was asked for, so more than one filled click_url fails. Otherwise
                 // the first row's link is given a scheme and judged by LinkVerdict.
                 if (rows > 1) {
                     return {false,
                             "more shops than asked for",
                             {"asked for one shop, the answer holds " + std::to_string(rows)
                              + " or more: the gateway must answer the shops asked for"}};
                 }
                 return LinkVerdict(WithScheme(links[0].click_url), "TaobaokeShop/back/click_url");
             });
}

void DeploymentCheck::KeywordLink()
{
    const std::string step(StepName::kKeywordLink);
    // An address template is filled locally from the keyword and the document's publisher id, with
    // no request.
    if (m_choices.keywordRoute == KeywordRoute::AddressTemplate) {
        AddressStep(step,
                    FillAddressTemplate(
                            m_choices.keywordAddress,
                            {{"keyword", m_settings.keyword}, {"pid", m_choices.publisherId}}),
                    "TaobaokeListurl/extra/address");
        return;
    }
    if (m_choices.keywordRoute == KeywordRoute::None) {
        Off(step,
            MethodAsSent<TaobaokeListurlTraits>(m_keywordLink.conditions),
            "the keyword button is hidden: the document names neither the method nor an address "
            "(TaobaokeListurl/extra)");
        return;
    }
    // The method route relies on the nick and keyword that CheckSections put into the conditions.
    CallStep(std::string(StepName::kKeywordLink),
             m_clients.keywordLink,
             m_keywordLink,
             {{"the affiliate nick (VELMORA_AFFILIATE_NICK)", m_keywordLink.conditions.nick},
              {"the keyword", m_keywordLink.conditions.q}},
             [](const TaobaokeListurlInfo &link) {
                 return LinkVerdict(WithScheme(link.keyword_click_url),
                                    "TaobaokeListurl/back/keyword_click_url");
             });
}

// Every judged report passes through here, so the secret is masked in the outcome and in each
// advice line before it reaches m_steps. Skip and Off push directly with their own reason texts.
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

// Handles the seller lookup, shop lookup and shop link steps. Each is found as the first report
// with that step name. Retired-method advice, built from the section's vocabulary, is added only
// to a step that was skipped and whose method IsRetiredMethod recognises.
void DeploymentCheck::NameSkippedRetiredMethods()
{
    const auto name = [this](std::string_view step, const auto &records) {
        using Traits = typename std::remove_cvref_t<decltype(records)>::TraitsType;
        const auto report = std::ranges::find(m_steps, step, &StepReport::step);
        if (report == m_steps.end() || report->result != StepResult::Skipped
            || !IsRetiredMethod(report->method)) {
            return;
        }
        report->advice.push_back(RetiredMethodAdvice(
                VocabularyOf<Traits>(records.conditions, records.info, records.name, records.xml)));
    };
    name(StepName::kSellerLookup, m_users);
    name(StepName::kShopLookup, m_shop);
    name(StepName::kShopLink, m_shopLink);
}

void DeploymentCheck::Off(std::string step, std::string method, std::string reason)
{
    m_steps.push_back(
            {std::move(step), std::move(method), StepResult::Off, std::move(reason), {}, {}});
}

// Judges an address filled from the document's template as a link, without a request. No method is
// named and the elapsed time stays zero.
void DeploymentCheck::AddressStep(const std::string &step,
                                  const std::string &address,
                                  const std::string &element)
{
    Verdict verdict = LinkVerdict(address, element);
    if (verdict.passed) {
        verdict.outcome = "address " + address + " (no request: " + element + ")";
    }
    Add(Report(step, {}, std::move(verdict), {}));
}

// Adds one skipped section step per client, in the order ForEach visits the clients. Each uses the
// traits' built-in method, because no section was loaded.
void DeploymentCheck::SkipSections(const std::string &reason)
{
    m_clients.ForEach([&](auto &client) {
        using Traits = typename std::remove_reference_t<decltype(client)>::ClientTraits;
        Skip(std::string(StepName::kSectionStep) + std::string(Traits::kSection),
             std::string(Traits::kMethod),
             reason);
    });
}

// Lists the six request steps as skipped, with built-in method names. The relay refusal step is
// not among them.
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
