/*
 * Stands in for the main window: each view call records its effect in a public field or counter,
 * and CheckThread counts any call made off the creating thread without stopping it. Posted tasks
 * go into a queue guarded by m_queueMutex, with m_queueChanged signalled on each post, and only
 * the waiting calls run them, on the caller's thread. Tree nodes are owned by m_nodes, while m_top
 * and each node's children hold plain pointers into it, so a TreeNode handle stays usable after
 * its node is unlinked.
 */
#include "harness/FakeWindowView.h"

#include <algorithm>
#include <utility>

namespace velmora {

FakeWindowView::FakeWindowView() = default;

FakeWindowView::~FakeWindowView() = default;

void FakeWindowView::CheckThread() const
{
    // m_mainThread is the constructing thread's id, so this counts only calls from other threads.
    if (std::this_thread::get_id() != m_mainThread) {
        ++m_offThreadCalls;
    }
}

bool FakeWindowView::PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    return Wait(done, timeout, true);
}

bool FakeWindowView::WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    return Wait(done, timeout, false);
}

bool FakeWindowView::Wait(const std::function<bool()> &done,
                          std::chrono::milliseconds timeout,
                          bool pump)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // Pumping comes before the predicate check, so a task that satisfies it counts. The deadline
    // is checked after the predicate, so a wait that times out has still tested it once.
    for (;;) {
        if (pump) {
            PumpPending();
        }
        if (done()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::unique_lock lock(m_queueMutex);
        // Pumping wakes on any queued task (a size other than 0). A plain wait leaves tasks
        // queued, so it wakes only on a new post: with 3 tasks queued, it waits for a fourth.
        const std::size_t seen = pump ? 0 : m_queue.size();
        // A short wait also notices what changes without a post (the busy flag, say).
        const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
        m_queueChanged.wait_until(lock, until, [&] { return m_queue.size() != seen; });
    }
}

void FakeWindowView::PumpPending()
{
    std::deque<std::function<void()>> tasks;
    {
        const std::lock_guard lock(m_queueMutex);
        // The queue is swapped out under the lock and run outside it, so a task can post again
        // without deadlock; its new tasks wait for the next pump.
        tasks.swap(m_queue);
    }
    for (auto &task : tasks) {
        task();
    }
}

std::size_t FakeWindowView::PendingTasks() const
{
    const std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

std::vector<TreeNode> FakeWindowView::TopNodes() const
{
    std::vector<TreeNode> nodes;
    for (Node *node : m_top) {
        nodes.emplace_back(node);
    }
    return nodes;
}

std::vector<TreeNode> FakeWindowView::Children(TreeNode node) const
{
    std::vector<TreeNode> nodes;
    for (Node *child : AsNode(node)->children) {
        nodes.emplace_back(child);
    }
    return nodes;
}

std::vector<std::string> FakeWindowView::Texts(const std::vector<TreeNode> &nodes) const
{
    std::vector<std::string> texts;
    for (const TreeNode node : nodes) {
        texts.push_back(AsNode(node)->text);
    }
    return texts;
}

void FakeWindowView::SetCaption(const std::string &caption)
{
    CheckThread();
    captions.push_back(caption);
}

void FakeWindowView::ShowWarning(const std::string &text, const std::string &caption)
{
    CheckThread();
    warnings.push_back({text, caption});
}

void FakeWindowView::PostToMainThread(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(task));
    }
    m_queueChanged.notify_all();
}

void FakeWindowView::SetControlsEnabled(bool enabled)
{
    CheckThread();
    controlsEnabled = enabled;
}

void FakeWindowView::FocusCategoryTree()
{
    CheckThread();
    ++treeFocusCount;
}

void FakeWindowView::CentreCategoryName()
{
    CheckThread();
    categoryNameCentred = true;
}

void FakeWindowView::SetLinkLabelHighlighted(bool highlighted)
{
    CheckThread();
    linkLabelHighlighted = highlighted;
}

void FakeWindowView::ClearTree()
{
    CheckThread();
    // Only the top list is emptied; the nodes stay in m_nodes, so earlier handles remain valid.
    m_top.clear();
}

TreeNode FakeWindowView::AddTopNode(const std::string &text, std::int64_t id)
{
    CheckThread();
    // m_nodes owns the node, and the top list holds only its pointer.
    m_nodes.push_back(std::make_unique<Node>(Node{text, id, {}}));
    m_top.push_back(m_nodes.back().get());
    return TreeNode(m_top.back());
}

TreeNode FakeWindowView::AddChildNode(TreeNode parent, const std::string &text, std::int64_t id)
{
    CheckThread();
    m_nodes.push_back(std::make_unique<Node>(Node{text, id, {}}));
    AsNode(parent)->children.push_back(m_nodes.back().get());
    return TreeNode(m_nodes.back().get());
}

void FakeWindowView::RemoveChildren(TreeNode node)
{
    CheckThread();
    // Only the links go; the children stay owned by m_nodes.
    AsNode(node)->children.clear();
}

int FakeWindowView::ChildCount(TreeNode node) const
{
    CheckThread();
    return static_cast<int>(AsNode(node)->children.size());
}

TreeNode FakeWindowView::Child(TreeNode node, int index) const
{
    CheckThread();
    // at() throws std::out_of_range on a bad index; a negative index converts to a huge size and
    // throws too.
    return TreeNode(AsNode(node)->children.at(static_cast<std::size_t>(index)));
}

TreeNode FakeWindowView::FirstNode() const
{
    CheckThread();
    // An empty tree gives a default TreeNode.
    return m_top.empty() ? TreeNode() : TreeNode(m_top.front());
}

std::string FakeWindowView::NodeText(TreeNode node) const
{
    CheckThread();
    return AsNode(node)->text;
}

std::int64_t FakeWindowView::NodeId(TreeNode node) const
{
    CheckThread();
    return AsNode(node)->id;
}

void FakeWindowView::NavigateBlank()
{
    CheckThread();
    ++blankCount;
}

void FakeWindowView::ShowPage(const std::string &html)
{
    CheckThread();
    pages.push_back(html);
}

std::vector<std::string> FakeWindowView::ListEntries(ChoiceList list) const
{
    return Read(list == ChoiceList::Sort ? sortEntries : locationEntries);
}

void FakeWindowView::ShowListEntries(ChoiceList list, const std::vector<bool> &shown)
{
    Write(list == ChoiceList::Sort ? sortShown : locationShown, shown);
    // If the current selection is now hidden, it moves to the first shown entry, or to -1 when
    // none is shown. For example, with shown {false, true} and index 0, the index becomes 1. An
    // index of -1 converts to a huge size and is left as it is.
    int &selection = list == ChoiceList::Sort ? sortIndex : locationIndex;
    const auto at = static_cast<std::size_t>(selection);
    if (at < shown.size() && !shown[at]) {
        const auto first = std::find(shown.begin(), shown.end(), true);
        selection = first == shown.end() ? -1 : static_cast<int>(first - shown.begin());
    }
    // The location text follows the selection, as a combo box's text would.
    if (list == ChoiceList::Location && selection >= 0
        && static_cast<std::size_t>(selection) < locationEntries.size()) {
        locationText = locationEntries[static_cast<std::size_t>(selection)];
    }
}

void FakeWindowView::OpenInSystemBrowser(const std::string &url)
{
    CheckThread();
    openedUrls.push_back(url);
}

} // namespace velmora
