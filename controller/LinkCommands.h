#pragma once

#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "config/XMLData.h"
#include "controller/Deployment.h"
#include "controller/LinkDecision.h"
#include "controller/MainWindowView.h"

#include <stop_token>
#include <string>

namespace velmora {

class WindowChoices;
class WorkerCommands;

// The ways out of the window to the marketplace and the publisher: a seller link opens the
// seller's shop, the keyword button the marketplace's search page, the link label the publisher's
// site. The links that need a request are fetched on the worker as commands; the records of their
// clients are loaded afresh from the configuration for every call.
class LinkCommands
{
public:
    // `itemRecords` lends its credentials to every link request.
    LinkCommands(MainWindowView &view,
                 WorkerCommands &commands,
                 TXMLData &config,
                 ServiceClients &clients,
                 const WindowChoices &choices,
                 const Records<TaobaokeItemTraits> &itemRecords,
                 const Deployment &deployment,
                 const std::string &windowCaption);

    void OpenShop(const LinkDecision &seller);
    void Button2Click(); // "淘宝搜索": keyword affiliate link
    void Label5Click();  // opens the publisher's web address
    // Main thread, from a command's completion: the window is given back and the link opens.
    void OnLinkFetched();
    void OpenWebAddress(const std::string &url);

private:
    // Worker thread: the link to open, or empty when there is none.
    std::string FetchShopLink(const std::string &nick, const std::stop_token &stop);
    std::string FetchShopLinkBySellerId(const std::string &sellerId, const std::stop_token &stop);
    std::string ConvertShopLink(const std::string &sid, const std::stop_token &stop);
    std::string FetchKeywordLink(const std::string &keyword, const std::stop_token &stop);

    MainWindowView &m_view;
    WorkerCommands &m_commands;
    TXMLData &XMLData1;
    ServiceClients &m_clients;
    const WindowChoices &m_choices;
    const Records<TaobaokeItemTraits> &m_itemRecords;
    const Deployment &m_deployment;
    const std::string &m_windowCaption;

    // The shop whose link row 0 of the shop link client holds (worker thread).
    std::string m_linkedShopSid;
    // What the last command fetched, handed to the main thread with its completion.
    std::string m_fetchedLink;
};

} // namespace velmora
