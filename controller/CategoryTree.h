#pragma once

#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "controller/MainWindowView.h"

#include <stop_token>
#include <string>

namespace velmora {

class WorkerCommands;
class WorkerRuns;

// The category tree: the design-time list, the top level rebuilt from the categories fetched on a
// worker of their own beside the first search, and each fetched node's sub-categories loaded on
// the search worker the first time it opens. The category client is used by one thread at a
// time: the top level's worker until its completion is taken, the search worker after.
class CategoryTree
{
public:
    CategoryTree(MainWindowView &view,
                 WorkerCommands &commands,
                 WorkerRuns &topLevelRuns,
                 ServiceClients &clients);

    // The list of the window's design, shown until the fetched categories replace it.
    void ShowDesignTimeList();
    // Selects the whole credit range, which the first search sends whether or not the
    // categories have arrived.
    void SelectWholeCreditRange();
    // Main thread, once the configuration is loaded: fetches the top level on its own worker.
    void StartTopLevelFetch();

    // True from that start until its completion is taken or dropped.
    bool TopLevelPending() const { return m_topLevelPending; }

    // Main thread, from the top level's completion: rebuilds the tree when the fetch succeeded.
    // Nothing is selected or searched: the running search and the selection stay as they are.
    void OnTopLevelFetched();

    // Main thread, when the window closes: what is still on its way is dropped.
    void DropTopLevelFetch() { m_topLevelPending = false; }

    // Before a node opens: loads its sub-categories once.
    void TreeView1Expanding(TreeNode node);
    // Main thread, from the sub-categories' completion.
    void OnChildrenFetched();

    // The records the start-up fetch fills (on the search worker, before any category query).
    Records<TaobaoCatsTraits> &CatsRecords() { return m_catsRecords; }

private:
    // Rebuilds the top level from CatRows, when there are some.
    void FillCategoryTree();
    // The top level's worker: the rows, or null when the fetch failed.
    const ATaobaoCatsInfo *FetchTopLevel(const std::stop_token &stop) noexcept;
    // Worker thread: the node's sub-categories, or null when the fetch failed.
    const ATaobaoCatsInfo *FetchChildCategories(const std::string &parentCid,
                                                const std::stop_token &stop);
    void ShowChildCategories(TreeNode node, const ATaobaoCatsInfo *rows);

    MainWindowView &m_view;
    WorkerCommands &m_commands;
    WorkerRuns &m_topLevelRuns;
    ServiceClients &m_clients;

    Records<TaobaoCatsTraits> m_catsRecords;
    const ATaobaoCatsInfo *CatRows = nullptr; // rows of the last successful category query
    // The top level's worker writes it until its completion.
    const ATaobaoCatsInfo *m_fetchedTopLevel = nullptr;
    bool m_topLevelPending = false;
    const ATaobaoCatsInfo *m_fetchedChildren = nullptr;
    TreeNode m_expandingNode{};
};

} // namespace velmora
