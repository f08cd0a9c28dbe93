#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// An opaque handle to a node of the window's category tree; empty for none.
class TreeNode
{
public:
    TreeNode() = default;

    explicit TreeNode(void *handle)
        : m_handle(handle)
    {}

    void *Handle() const { return m_handle; }

    explicit operator bool() const { return m_handle != nullptr; }

    friend bool operator==(TreeNode, TreeNode) = default;

private:
    void *m_handle = nullptr;
};

// The window's lists whose entries a configuration document can map and hide.
enum class ChoiceList {
    Sort,     // the sort orders
    Location, // the places
};

// The platform operations that the main window's logic needs from a window toolkit. The logic
// calls every operation on the main thread, except PostToMainThread. Texts are UTF-8.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // Window
    virtual void SetCaption(const std::string &caption) = 0; // the window's and the application's
    virtual void ShowWarning(const std::string &text, const std::string &caption) = 0; // modal, OK
    // Thread-safe. Runs the task on the main thread later; never after the window is gone.
    virtual void PostToMainThread(std::function<void()> task) = 0;
    // Enables or disables the keyword box, the sort and location lists, the two price boxes,
    // the two credit lists, the two buttons and the browser.
    virtual void SetControlsEnabled(bool enabled) = 0;
    virtual void FocusCategoryTree() = 0;
    virtual void CentreCategoryName() = 0;
    virtual void SetLinkLabelHighlighted(bool highlighted) = 0; // hand cursor and #FF5500, or blue

    // Search criteria
    virtual std::string KeywordText() const = 0;
    virtual void SetKeywordText(const std::string &text) = 0;
    virtual void SetCategoryName(const std::string &text) = 0;
    virtual int SortIndex() const = 0;
    virtual int LocationIndex() const = 0;
    virtual std::string LocationText() const = 0; // the selected location item's text
    virtual int LowestPrice() const = 0;
    virtual int HighestPrice() const = 0;
    virtual void SetLowestPrice(int price) = 0;
    virtual void SetHighestPrice(int price) = 0;
    virtual int LowestCreditIndex() const = 0;
    virtual int HighestCreditIndex() const = 0;
    virtual void SetLowestCreditIndex(int index) = 0;
    virtual void SetHighestCreditIndex(int index) = 0;

    // What the configuration document leaves out of the window. A list's entries keep their
    // positions when some are hidden; a hidden entry that was selected gives way to the first
    // shown one.
    virtual std::vector<std::string> ListEntries(ChoiceList list) const = 0;
    virtual void ShowListEntries(ChoiceList list, const std::vector<bool> &shown) = 0;
    virtual void SetCreditListsShown(bool shown) = 0;   // the two credit lists and their label
    virtual void SetKeywordButtonShown(bool shown) = 0; // "淘宝搜索"

    // Category tree: each node has a text and an integer id.
    virtual void ClearTree() = 0;
    virtual TreeNode AddTopNode(const std::string &text, std::int64_t id) = 0;
    virtual TreeNode AddChildNode(TreeNode parent, const std::string &text, std::int64_t id) = 0;
    virtual void RemoveChildren(TreeNode node) = 0;
    virtual int ChildCount(TreeNode node) const = 0;
    virtual TreeNode Child(TreeNode node, int index) const = 0;
    virtual TreeNode FirstNode() const = 0;
    virtual std::string NodeText(TreeNode node) const = 0;
    virtual std::int64_t NodeId(TreeNode node) const = 0;

    // Browser and shell
    virtual void NavigateBlank() = 0;                   // "about:blank"
    virtual void ShowPage(const std::string &html) = 0; // replaces the document from memory
    virtual void OpenInSystemBrowser(const std::string &url) = 0; // http and https only
};

} // namespace velmora
