#pragma once

#include "controller/Deployment.h"
#include "controller/MainWindowView.h"
#include "window/UrlOpener.h"
#include "window/WarningPresenter.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace velmora {

class BrowserInputFilter;
class LinkLabel;
class ResultsBrowserPage;
class TForm1;

// The main window: the controls of the design at their places, bound to the window's logic
// (TForm1), which it owns and for which it provides the platform operations. Constructing it
// starts loading the configuration on a worker before the controls and the browser are built;
// the first search follows when it has arrived.
class MainWindow final : public QWidget, public MainWindowView
{
    Q_OBJECT

public:
    explicit MainWindow(const Deployment &deployment,
                        UrlOpener opener = UrlOpener(),
                        WarningPresenter warnings = WarningPresenter(),
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // The most the results browser keeps of the pictures and badges it fetched, in memory only:
    // a page shown again, and the badges that nearly every page shows, cost no fetch; bounded
    // so that the window's memory stays bounded over a long session of searches, each of which
    // brings pictures that no page showed before.
    static constexpr int kPictureCacheBytes = 32 * 1024 * 1024;

    // Window
    void SetCaption(const std::string &caption) override;
    void ShowWarning(const std::string &text, const std::string &caption) override;
    void PostToMainThread(std::function<void()> task) override;
    void SetControlsEnabled(bool enabled) override;
    void FocusCategoryTree() override;
    void CentreCategoryName() override;
    void SetLinkLabelHighlighted(bool highlighted) override;

    // Search criteria
    std::string KeywordText() const override;
    void SetKeywordText(const std::string &text) override;
    void SetCategoryName(const std::string &text) override;
    int SortIndex() const override;
    int LocationIndex() const override;
    std::string LocationText() const override;
    int LowestPrice() const override;
    int HighestPrice() const override;
    void SetLowestPrice(int price) override;
    void SetHighestPrice(int price) override;
    int LowestCreditIndex() const override;
    int HighestCreditIndex() const override;
    void SetLowestCreditIndex(int index) override;
    void SetHighestCreditIndex(int index) override;
    std::vector<std::string> ListEntries(ChoiceList list) const override;
    void ShowListEntries(ChoiceList list, const std::vector<bool> &shown) override;
    void SetCreditListsShown(bool shown) override;
    void SetKeywordButtonShown(bool shown) override;

    // Category tree
    void ClearTree() override;
    TreeNode AddTopNode(const std::string &text, std::int64_t id) override;
    TreeNode AddChildNode(TreeNode parent, const std::string &text, std::int64_t id) override;
    void RemoveChildren(TreeNode node) override;
    int ChildCount(TreeNode node) const override;
    TreeNode Child(TreeNode node, int index) const override;
    TreeNode FirstNode() const override;
    std::string NodeText(TreeNode node) const override;
    std::int64_t NodeId(TreeNode node) const override;

    // Browser and shell
    void NavigateBlank() override;
    void ShowPage(const std::string &html) override;
    void OpenInSystemBrowser(const std::string &url) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildWindow(const Deployment &deployment);
    void BuildSearchBox();
    void BuildResultsBox(const Deployment &deployment);
    void BuildCategoryPane(const Deployment &deployment);
    void SetTabOrder();
    void ConnectEvents();
    void FormResize();
    void PressSearchButton();
    template <typename... Parameters, typename... Arguments>
    void Dispatch(void (TForm1::*handler)(Parameters...), Arguments &&...arguments);
    bool LetNavigationGoOn(const QUrl &url);
    QComboBox *NewCreditList(const char *name, const QRect &geometry, const QList<QIcon> &badges);
    QSpinBox *NewPriceBox(const char *name, const QRect &geometry);
    QComboBox *ListOf(ChoiceList list) const;

    UrlOpener m_opener;
    WarningPresenter m_warnings;
    QGroupBox *m_groupBox1 = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QComboBox *m_comboBoxEx1 = nullptr;
    QComboBox *m_comboBoxEx2 = nullptr;
    QLabel *m_label3 = nullptr; // the credit lists' label
    QSpinBox *m_spinEdit1 = nullptr;
    QSpinBox *m_spinEdit2 = nullptr;
    QComboBox *m_comboBox2 = nullptr;
    QComboBox *m_comboBox3 = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QGroupBox *m_groupBox3 = nullptr;
    QWebEngineView *m_webBrowser1 = nullptr;
    ResultsBrowserPage *m_page = nullptr;
    QTreeWidget *m_treeView1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    LinkLabel *m_label5 = nullptr;
    BrowserInputFilter *m_inputFilter = nullptr;
    bool m_closed = false; // from an accepted close until the window is shown again
    // Built after the controls and destroyed before them: its worker may still post to the
    // window until it is gone.
    std::unique_ptr<TForm1> m_form;
};

} // namespace velmora
