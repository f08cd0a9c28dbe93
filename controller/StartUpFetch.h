#pragma once

#include "clients/ServiceClients.h"
#include "config/XMLData.h"
#include "controller/Deployment.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace velmora {

class CategoryTree;
class SearchRun;
class WindowChoices;
class WorkerRuns;

// The start-up fetch on the worker: the configuration document (key, secret and the sections of
// the clients that the window keeps records for, and what the document says beyond them). The
// first search needs nothing more, so the top-level categories are fetched beside it (see
// CategoryTree). While the fetch runs the worker owns the configuration reader and every record,
// and the handlers that use them do nothing. The window goes on once
// both the fetch has ended and the form has been created, whichever comes last.
class StartUpFetch
{
public:
    StartUpFetch(TXMLData &config,
                 ServiceClients &clients,
                 const Deployment &deployment,
                 WorkerRuns &runs,
                 SearchRun &search,
                 CategoryTree &tree,
                 WindowChoices &choices);

    // Main thread: hands the fetch to the worker; calls nothing of the view.
    void Start();

    // True while the fetch runs or the window has not gone on after it.
    bool Running() const { return m_startingUp; }

    // Main thread. Each returns true when the window goes on now: after FormCreate, once the fetch
    // has ended (a fetch that has ended already goes on at once; its completion, still queued, is
    // stale); after the fetch's completion, once the form has been created.
    bool FormCreated();
    bool Fetched();
    // Main thread: ends the start-up once; false when it has ended already.
    bool Finish();

private:
    // Worker thread.
    void LoadDeployment(const std::stop_token &stop, std::uint64_t run) noexcept;
    void ReadExtras();

    TXMLData &XMLData1;
    ServiceClients &m_clients;
    const Deployment &m_deployment;
    WorkerRuns &m_runs;
    SearchRun &m_search;
    CategoryTree &m_tree;
    WindowChoices &m_choices;
    const std::string ConfigUrl;

    bool m_startingUp = false;
    bool m_fetchEnded = false; // its completion has been taken, or it never started
    bool m_formCreated = false;
};

} // namespace velmora
