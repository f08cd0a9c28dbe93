#include "controller/CategoryTree.h"

#include "clients/FilledRows.h"
#include "controller/CategoryList.h"
#include "controller/SearchConstants.h"
#include "controller/WorkerCommands.h"
#include "controller/WorkerRuns.h"

#include <cstddef>

namespace velmora {

namespace {

// Top-level categories read from a fetched table, and sub-categories read under one node.
constexpr std::size_t kTopLevelRows = 64;
constexpr std::size_t kChildRows = 60;

} // namespace

CategoryTree::CategoryTree(MainWindowView &view,
                           WorkerCommands &commands,
                           WorkerRuns &topLevelRuns,
                           ServiceClients &clients)
    : m_view(view)
    , m_commands(commands)
    , m_topLevelRuns(topLevelRuns)
    , m_clients(clients)
{}

void CategoryTree::ShowDesignTimeList()
{
    m_view.ClearTree();
    for (const CategoryEntry &entry : kDesignTimeCategories) {
        m_view.AddTopNode(std::string(entry.name), entry.id);
    }
}

void CategoryTree::FillCategoryTree()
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
}

void CategoryTree::SelectWholeCreditRange()
{
    m_view.SetLowestCreditIndex(0);
    m_view.SetHighestCreditIndex(static_cast<int>(CreditLevels.size()) - 1);
}

void CategoryTree::StartTopLevelFetch()
{
    m_topLevelPending =
            m_topLevelRuns.Start([this](const std::stop_token &stop, std::uint64_t run) {
                m_fetchedTopLevel = FetchTopLevel(stop);
                m_topLevelRuns.Post(kTopLevelFetched, run);
            }); // a fetch that cannot start leaves the design-time list, as a failed one does
}

const ATaobaoCatsInfo *CategoryTree::FetchTopLevel(const std::stop_token &stop) noexcept
{
    try {
        m_clients.categories.Http().SetStopToken(stop);
        const ATaobaoCatsInfo *rows = nullptr;
        if (m_clients.categories.Query(m_catsRecords, rows) == 1) {
            return rows;
        }
    } catch (...) {
        // Without the categories the design-time list stays.
    }
    return nullptr;
}

void CategoryTree::OnTopLevelFetched()
{
    m_topLevelPending = false;
    if (m_fetchedTopLevel) {
        CatRows = m_fetchedTopLevel;
        FillCategoryTree();
    }
}

void CategoryTree::TreeView1Expanding(TreeNode node)
{
    // Loaded once: the placeholder child, which has no text, stands for children not loaded yet.
    // The category client still belongs to the top level's worker until its completion is taken.
    if (m_topLevelPending || !node || m_view.ChildCount(node) == 0
        || !m_view.NodeText(m_view.Child(node, 0)).empty()) {
        return;
    }
    const TreeNode before = m_expandingNode;
    m_expandingNode = node;
    const bool started = m_commands.StartCommand(
            [this, parentCid = std::to_string(m_view.NodeId(node))](const std::stop_token &stop) {
                m_fetchedChildren = FetchChildCategories(parentCid, stop);
                return kChildrenFetched;
            });
    if (!started) {
        m_expandingNode = before;
    }
}

const ATaobaoCatsInfo *CategoryTree::FetchChildCategories(const std::string &parentCid,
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

void CategoryTree::ShowChildCategories(TreeNode node, const ATaobaoCatsInfo *rows)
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

void CategoryTree::OnChildrenFetched()
{
    m_commands.EndCommand();
    ShowChildCategories(m_expandingNode, m_fetchedChildren);
}

} // namespace velmora
