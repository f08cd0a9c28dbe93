#pragma once

#include "controller/MainWindowView.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// A window for the main window's logic without a display. It records what the logic shows,
// holds the criteria a test sets, keeps a category tree, and queues posted tasks for the test's
// thread, which acts as the main thread and runs them with PumpUntil.
class FakeWindowView : public MainWindowView
{
public:
    struct Warning
    {
        std::string text;
        std::string caption;
    };

    FakeWindowView();
    ~FakeWindowView() override;

    // Recorded.
    std::vector<std::string> captions;
    std::vector<Warning> warnings;
    std::vector<std::string> pages;
    std::vector<std::string> openedUrls;
    bool controlsEnabled = true;
    int treeFocusCount = 0;
    bool categoryNameCentred = false;
    bool linkLabelHighlighted = false;
    int blankCount = 0;
    std::string categoryName;

    // Criteria, as the window's controls would hold them.
    std::string keyword;
    int sortIndex = 0;
    int locationIndex = 0;
    std::string locationText = "所有地区";
    int lowestPrice = 0;
    int highestPrice = 0;
    int lowestCreditIndex = 0;
    int highestCreditIndex = 0;

    // The lists' entries as the window shows them (the sort orders all, the places the first),
    // and what the logic left shown; an empty shown list shows every entry.
    std::vector<std::string> sortEntries{"默认排序",
                                         "按价格从高到低",
                                         "按价格从低到高 ",
                                         "按信用从高到低",
                                         "成交量成高到低",
                                         "成交量从低到高"};
    std::vector<std::string> locationEntries{"所有地区",
                                             "江浙沪",
                                             "珠三角",
                                             "港澳台",
                                             "海外",
                                             "北京",
                                             "香港",
                                             "上海",
                                             "杭州",
                                             "温州"};
    std::vector<bool> sortShown;
    std::vector<bool> locationShown;
    bool creditListsShown = true;
    bool keywordButtonShown = true;

    // Runs posted tasks on the calling thread until the predicate holds or the time is up;
    // returns the predicate's last value.
    bool PumpUntil(const std::function<bool()> &done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits as PumpUntil does, but leaves the posted tasks queued.
    bool WaitUntil(const std::function<bool()> &done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Runs the tasks queued now.
    void PumpPending();
    std::size_t PendingTasks() const;

    // Calls of any operation but PostToMainThread from another thread than the creator's.
    int OffThreadCalls() const { return m_offThreadCalls; }

    // Tree inspection.
    std::vector<TreeNode> TopNodes() const;
    std::vector<TreeNode> Children(TreeNode node) const;
    std::vector<std::string> Texts(const std::vector<TreeNode> &nodes) const;

    // MainWindowView
    void SetCaption(const std::string &caption) override;
    void ShowWarning(const std::string &text, const std::string &caption) override;
    void PostToMainThread(std::function<void()> task) override;
    void SetControlsEnabled(bool enabled) override;
    void FocusCategoryTree() override;
    void CentreCategoryName() override;
    void SetLinkLabelHighlighted(bool highlighted) override;

    std::string KeywordText() const override { return Read(keyword); }

    void SetKeywordText(const std::string &text) override { Write(keyword, text); }

    void SetCategoryName(const std::string &text) override { Write(categoryName, text); }

    int SortIndex() const override { return Read(sortIndex); }

    int LocationIndex() const override { return Read(locationIndex); }

    std::string LocationText() const override { return Read(locationText); }

    int LowestPrice() const override { return Read(lowestPrice); }

    int HighestPrice() const override { return Read(highestPrice); }

    void SetLowestPrice(int price) override { Write(lowestPrice, price); }

    void SetHighestPrice(int price) override { Write(highestPrice, price); }

    int LowestCreditIndex() const override { return Read(lowestCreditIndex); }

    int HighestCreditIndex() const override { return Read(highestCreditIndex); }

    void SetLowestCreditIndex(int index) override { Write(lowestCreditIndex, index); }

    void SetHighestCreditIndex(int index) override { Write(highestCreditIndex, index); }

    std::vector<std::string> ListEntries(ChoiceList list) const override;
    void ShowListEntries(ChoiceList list, const std::vector<bool> &shown) override;

    void SetCreditListsShown(bool shown) override { Write(creditListsShown, shown); }

    void SetKeywordButtonShown(bool shown) override { Write(keywordButtonShown, shown); }

    void ClearTree() override;
    TreeNode AddTopNode(const std::string &text, std::int64_t id) override;
    TreeNode AddChildNode(TreeNode parent, const std::string &text, std::int64_t id) override;
    void RemoveChildren(TreeNode node) override;
    int ChildCount(TreeNode node) const override;
    TreeNode Child(TreeNode node, int index) const override;
    TreeNode FirstNode() const override;
    std::string NodeText(TreeNode node) const override;
    std::int64_t NodeId(TreeNode node) const override;
    void NavigateBlank() override;
    void ShowPage(const std::string &html) override;
    void OpenInSystemBrowser(const std::string &url) override;

private:
    struct Node
    {
        std::string text;
        std::int64_t id = 0;
        std::vector<Node *> children;
    };

    void CheckThread() const;

    // A control's value, read or set as the window's main thread would.
    template <class T>
    T Read(const T &control) const
    {
        CheckThread();
        return control;
    }

    template <class T>
    void Write(T &control, const T &value)
    {
        CheckThread();
        control = value;
    }

    bool Wait(const std::function<bool()> &done, std::chrono::milliseconds timeout, bool pump);

    static Node *AsNode(TreeNode node) { return static_cast<Node *>(node.Handle()); }

    const std::thread::id m_mainThread = std::this_thread::get_id();
    mutable std::atomic<int> m_offThreadCalls{0};

    std::vector<std::unique_ptr<Node>> m_nodes; // every node ever made, so handles stay valid
    std::vector<Node *> m_top;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
};

} // namespace velmora
