/*
 * Runs the start-up fetch as one worker run and decides when the window may go on. Start hands
 * LoadDeployment to WorkerRuns. On the worker, LoadDeployment reads the key and secret, gives the
 * clients the request signing, loads the sections into the categories, item and users records, and
 * fills the document extras. On the main thread, FormCreated and Fetched each mark their own event
 * and return true once both have happened. Finish then waits for the worker before the start-up
 * ends.
 */
#include "controller/StartUpFetch.h"

#include "controller/CategoryTree.h"
#include "controller/ConfigSections.h"
#include "controller/SearchRun.h"
#include "controller/WindowChoices.h"
#include "controller/WorkerRuns.h"

namespace velmora {

StartUpFetch::StartUpFetch(TXMLData &config,
                           ServiceClients &clients,
                           const Deployment &deployment,
                           WorkerRuns &runs,
                           SearchRun &search,
                           CategoryTree &tree,
                           WindowChoices &choices)
    : XMLData1(config)
    , m_clients(clients)
    , m_deployment(deployment)
    , m_runs(runs)
    , m_search(search)
    , m_tree(tree)
    , m_choices(choices)
    , ConfigUrl(m_deployment.siteRoot + m_deployment.configPath)
{}

void StartUpFetch::Start()
{
    // The view is not built yet: the fetch calls nothing of it until its completion is taken.
    m_startingUp = true;
    // When Start returns false the lambda never runs and nothing is posted, so the fetch counts as
    // ended at once.
    m_fetchEnded = !m_runs.Start([this](const std::stop_token &stop, std::uint64_t run) {
        LoadDeployment(stop, run);
    }); // a fetch that cannot start ends as one with the configuration server down
}

void StartUpFetch::LoadDeployment(const std::stop_token &stop, std::uint64_t run) noexcept
{
    try {
        auto &catsRecords = m_tree.CatsRecords();
        auto &itemRecords = m_search.ItemRecords();
        auto &usersRecords = m_search.UsersRecords();
        XMLData1.Http().SetStopToken(stop);
        // Sections load only when LoadKeys returns 1 and no stop has been requested. Otherwise the
        // records keep what they held and only the completion is posted.
        if (XMLData1.LoadKeys(
                    ConfigUrl, catsRecords.conditions.app_key, catsRecords.conditions.app_secret)
                    == 1
            && !stop.stop_requested()) {
            m_clients.ForEach([signing = XMLData1.RequestSigning()](auto &client) {
                client.SetSigning(signing);
            });
            LoadSection(XMLData1, catsRecords, m_deployment.gatewayUrl);
            // The key and secret are copied after the categories' section has loaded, and before
            // the item and users sections load.
            usersRecords.conditions.app_key = catsRecords.conditions.app_key;
            usersRecords.conditions.app_secret = catsRecords.conditions.app_secret;
            itemRecords.conditions.app_key = catsRecords.conditions.app_key;
            itemRecords.conditions.app_secret = catsRecords.conditions.app_secret;
            LoadSection(XMLData1, itemRecords, m_deployment.gatewayUrl);
            LoadSection(XMLData1, usersRecords, m_deployment.gatewayUrl);
            ReadExtras();
        }
    } catch (...) {
        // What was fetched stays.
    }
    // The completion is posted whether the fetch succeeded, stopped or threw, so this run always
    // gets one (Post does nothing after Close).
    m_runs.Post(kStartUpDone, run);
}

void StartUpFetch::ReadExtras()
{
    DocumentExtras &extras = m_choices.Extras();
    extras.publisherId = XMLData1.PublisherId();
    extras.items = m_search.ItemRecords().extra;
    extras.users = m_search.UsersRecords().extra;
    extras.shop = LoadExtra<TaobaoShopTraits>(XMLData1);
    extras.shopLink = LoadExtra<TaobaokeShopTraits>(XMLData1);
    extras.keywordLink = LoadExtra<TaobaokeListurlTraits>(XMLData1);
}

bool StartUpFetch::FormCreated()
{
    m_formCreated = true;
    return m_fetchEnded || !m_runs.Busy();
}

bool StartUpFetch::Fetched()
{
    m_fetchEnded = true;
    return m_formCreated;
}

bool StartUpFetch::Finish()
{
    if (!m_startingUp) {
        return false;
    }
    m_runs.WaitIdle(); // the fetch posts its completion just before its last step
    m_startingUp = false;
    return true;
}

} // namespace velmora
