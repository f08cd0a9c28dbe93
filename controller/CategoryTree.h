#pragma once

#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "controller/MainWindowView.h"

#include <stop_token>
#include <string>

namespace velmora {

class WorkerCommands;

// The category tree: the design-time list, the top level rebuilt from the fetched categories,
// and each fetched node's sub-categories loaded on the worker the first time it opens.
class CategoryTree
{
public:
    CategoryTree(MainWindowView &view, WorkerCommands &commands, ServiceClients &clients);

    // The list of the window's design, shown until the fetched categories replace it.
    void ShowDesignTimeList();
    // Rebuilds the top level from the fetched rows, when there are some, and selects the whole
    // credit range.
    void FillCategoryTree();
    // Before a node opens: loads its sub-categories once.
    void TreeView1Expanding(TreeNode node);
    // Main thread, from the sub-categories' completion.
    void OnChildrenFetched();

    // The records the start-up fetch fills (on the worker, before any expansion), and the rows
    // of its top-level query.
    Records<TaobaoCatsTraits> &CatsRecords() { return m_catsRecords; }

    void SetTopLevelRows(const ATaobaoCatsInfo *rows) { CatRows = rows; }

private:
    // Worker thread: the node's sub-categories, or null when the fetch failed.
    const ATaobaoCatsInfo *FetchChildCategories(const std::string &parentCid,
                                                const std::stop_token &stop);
    void ShowChildCategories(TreeNode node, const ATaobaoCatsInfo *rows);

    MainWindowView &m_view;
    WorkerCommands &m_commands;
    ServiceClients &m_clients;

    Records<TaobaoCatsTraits> m_catsRecords;
    const ATaobaoCatsInfo *CatRows = nullptr; // rows of the last successful category query
    const ATaobaoCatsInfo *m_fetchedChildren = nullptr;
    TreeNode m_expandingNode{};
};

} // namespace velmora
