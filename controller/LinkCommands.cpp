/*
 * Turns seller links, the keyword button and the link label into addresses opened in the system
 * browser. A request runs on the worker as a command: its lambda stores the result in
 * m_fetchedLink and returns kLinkFetched. OnLinkFetched then ends the command on the main thread
 * and opens the link. Each request builds fresh records, copies the item records' app key and
 * secret, and loads its section from the configuration against the gateway address. It also gives
 * its clients the command's stop token, so the transfer can be abandoned. Address-template routes
 * open at once, with no request.
 */
#include "controller/LinkCommands.h"

#include "controller/ConfigSections.h"
#include "controller/DocumentChoices.h"
#include "controller/SearchConstants.h"
#include "controller/WindowChoices.h"
#include "controller/WorkerCommands.h"
#include "controller/WorkerRuns.h"

namespace velmora {

namespace {

// Compares every field of a shop link row, so that a row 0 left unchanged by a call can be
// recognized.
bool SameShopLink(const TaobaokeShopInfo &a, const TaobaokeShopInfo &b)
{
    return a.user_id == b.user_id && a.click_url == b.click_url && a.shop_title == b.shop_title
            && a.commission_rate == b.commission_rate;
}

} // namespace

LinkCommands::LinkCommands(MainWindowView &view,
                           WorkerCommands &commands,
                           TXMLData &config,
                           ServiceClients &clients,
                           const WindowChoices &choices,
                           const Records<TaobaokeItemTraits> &itemRecords,
                           const Deployment &deployment,
                           const std::string &windowCaption)
    : m_view(view)
    , m_commands(commands)
    , XMLData1(config)
    , m_clients(clients)
    , m_choices(choices)
    , m_itemRecords(itemRecords)
    , m_deployment(deployment)
    , m_windowCaption(windowCaption)
{}

void LinkCommands::OpenShop(const LinkDecision &seller)
{
    switch (m_choices.Choices().shopRoute) {
    case ShopRoute::LookupThenConverter:
        // The nick is captured by copy, because the lambda runs on the worker after the decision
        // is gone.
        m_commands.StartCommand([this, nick = seller.nick](const std::stop_token &stop) {
            m_fetchedLink = FetchShopLink(nick, stop);
            return kLinkFetched;
        });
        break;
    case ShopRoute::ConverterBySellerId:
        // Without a seller id in the row, the click starts nothing.
        if (!seller.sellerId.empty()) {
            m_commands.StartCommand(
                    [this, sellerId = seller.sellerId](const std::stop_token &stop) {
                        m_fetchedLink = FetchShopLinkBySellerId(sellerId, stop);
                        return kLinkFetched;
                    });
        }
        break;
    case ShopRoute::AddressTemplate:
        // FillAddressTemplate may give an empty address; OpenWebAddress's check decides whether
        // anything opens.
        OpenWebAddress(
                FillAddressTemplate(m_choices.Choices().shopAddress,
                                    {{"seller_id", seller.sellerId}, {"nick", seller.nick}}));
        break;
    case ShopRoute::None:
        break;
    }
}

std::string LinkCommands::FetchShopLink(const std::string &nick, const std::stop_token &stop)
{
    // Both clients take the token, because the lookup leads straight into the conversion.
    m_clients.shop.Http().SetStopToken(stop);
    m_clients.shopLink.Http().SetStopToken(stop);
    Records<TaobaoShopTraits> shopRecords;
    shopRecords.conditions.app_key = m_itemRecords.conditions.app_key;
    shopRecords.conditions.app_secret = m_itemRecords.conditions.app_secret;
    shopRecords.conditions.nick = nick;
    LoadSection(XMLData1, shopRecords, m_deployment.gatewayUrl);
    const TaobaoShopInfo *shop = nullptr;
    // The lookup must report exactly one shop. A stop requested during the lookup keeps the
    // conversion from starting.
    if (m_clients.shop.Query(shopRecords, shop) != 1 || !shop || stop.stop_requested()) {
        return {};
    }
    return ConvertShopLink(shop->sid, stop);
}

std::string LinkCommands::FetchShopLinkBySellerId(const std::string &sellerId,
                                                  const std::stop_token &stop)
{
    m_clients.shopLink.Http().SetStopToken(stop);
    // The row's seller id is sent to the converter as the shop id, with no lookup.
    return ConvertShopLink(sellerId, stop);
}

std::string LinkCommands::ConvertShopLink(const std::string &sid, const std::stop_token &stop)
{
    m_clients.shopLink.Http().SetStopToken(stop);
    Records<TaobaokeShopTraits> linkRecords;
    linkRecords.conditions.app_key = m_itemRecords.conditions.app_key;
    linkRecords.conditions.app_secret = m_itemRecords.conditions.app_secret;
    // The affiliate id comes from the document's choices, not from the deployment's nick.
    linkRecords.conditions.nick = m_choices.AffiliateId();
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
    // Suppose a call for sid A leaves row X. A later call for sid B that gets no shops still finds
    // X, equal to before with a different sid, so it gives empty. A repeat call for A gets X again
    // with the same sid, so X opens.
    if (SameShopLink(link, before) && m_linkedShopSid != sid) {
        return {};
    }
    // The sid is recorded only when a link is returned, so the next call compares against the shop
    // actually shown.
    m_linkedShopSid = sid;
    return WithScheme(link.click_url);
}

void LinkCommands::Button2Click()
{
    const std::string keyword = m_view.KeywordText();
    if (keyword.empty()) {
        // An empty keyword only warns, with the window caption as the title, and sends no request.
        m_view.ShowWarning(std::string(kEnterKeywordText), m_windowCaption);
        return;
    }
    const DocumentChoices &choices = m_choices.Choices();
    if (choices.keywordRoute == KeywordRoute::AddressTemplate) {
        OpenWebAddress(FillAddressTemplate(choices.keywordAddress,
                                           {{"keyword", keyword}, {"pid", choices.publisherId}}));
        return;
    }
    // With the None route the button does nothing.
    if (choices.keywordRoute == KeywordRoute::None) {
        return;
    }
    // The keyword is captured by copy, so later edits to the box do not change the request.
    m_commands.StartCommand([this, keyword](const std::stop_token &stop) {
        m_fetchedLink = FetchKeywordLink(keyword, stop);
        return kLinkFetched;
    });
}

std::string LinkCommands::FetchKeywordLink(const std::string &keyword, const std::stop_token &stop)
{
    m_clients.keywordLink.Http().SetStopToken(stop);
    Records<TaobaokeListurlTraits> records;
    records.conditions.q = keyword;
    records.conditions.nick = m_choices.AffiliateId();
    records.conditions.app_key = m_itemRecords.conditions.app_key;
    records.conditions.app_secret = m_itemRecords.conditions.app_secret;
    LoadSection(XMLData1, records, m_deployment.gatewayUrl);
    const TaobaokeListurlInfo *link = nullptr;
    // Anything other than exactly one answer gives an empty link.
    if (m_clients.keywordLink.Query(records, link) != 1 || !link) {
        return {};
    }
    // A link without a scheme becomes https.
    return WithScheme(link->keyword_click_url);
}

void LinkCommands::Label5Click()
{
    OpenWebAddress(m_deployment.webAddress);
}

void LinkCommands::OpenWebAddress(const std::string &url)
{
    // An address that IsWebAddress rejects is dropped silently, with no message.
    if (IsWebAddress(url)) {
        m_view.OpenInSystemBrowser(url);
    }
}

void LinkCommands::OnLinkFetched()
{
    // The command is ended before the link opens, so the window is given back even when nothing
    // opens.
    m_commands.EndCommand();
    OpenWebAddress(m_fetchedLink);
}

} // namespace velmora
