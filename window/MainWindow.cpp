#include "window/MainWindow.h"

#include "controller/Form1.h"
#include "window/BadgeImages.h"
#include "window/BrowserInputFilter.h"
#include "window/LinkLabel.h"
#include "window/ResultsBrowserPage.h"
#include "window/WindowDesign.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace velmora {

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

QTreeWidgetItem *Item(TreeNode node)
{
    return static_cast<QTreeWidgetItem *>(node.Handle());
}

TreeNode Node(QTreeWidgetItem *item)
{
    return TreeNode(item);
}

void SetTextColour(QWidget *widget, QPalette::ColorRole role, QRgb colour)
{
    QPalette colours = widget->palette();
    colours.setColor(role, QColor::fromRgb(colour));
    widget->setPalette(colours);
}

// A control of the design: made inside its parent, named and placed as designed.
template <typename Control, typename... Arguments>
Control *
NewControl(QWidget *parent, const char *name, const QRect &geometry, Arguments &&...arguments)
{
    auto *control = new Control(std::forward<Arguments>(arguments)..., parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// The credit badges, drawn once for both credit lists.
QList<QIcon> BadgeIcons()
{
    QList<QIcon> icons;
    icons.reserve(BadgeImages::kCount);
    for (int i = 0; i < BadgeImages::kCount; ++i) {
        const QPixmap badge = QPixmap::fromImage(BadgeImages::Draw(i));
        QIcon icon;
        icon.addPixmap(badge, QIcon::Normal);
        icon.addPixmap(badge, QIcon::Selected);
        icons.append(icon);
    }
    return icons;
}

QLabel *AddLabel(QWidget *parent, const char *text, QPoint position)
{
    auto *label = new QLabel(Text(text), parent);
    label->move(position);
    label->adjustSize();
    return label;
}

} // namespace

MainWindow::MainWindow(const Deployment &deployment,
                       UrlOpener opener,
                       WarningPresenter warnings,
                       QWidget *parent)
    : QWidget(parent)
    , m_opener(std::move(opener))
    , m_warnings(std::move(warnings))
{
    // The logic first: it starts fetching the configuration while the browser engine starts.
    m_form = std::make_unique<TForm1>(*this, deployment);
    BuildWindow(deployment);
    ConnectEvents();
    m_form->FormCreate();
}

MainWindow::~MainWindow()
{
    // Stops a running search and joins its worker before any control goes away.
    m_form.reset();
    qApp->removeEventFilter(m_inputFilter);
}

void MainWindow::BuildWindow(const Deployment &deployment)
{
    using namespace WindowDesign;
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QFont windowFont(Text(kWindowFontFamily));
    windowFont.setPixelSize(kWindowFontPixels);
    setFont(windowFont);
    BuildSearchBox();
    BuildResultsBox(deployment);
    BuildCategoryPane(deployment);
    SetTabOrder();
    setFixedSize(kClientSize);
    move(kPosition);
}

void MainWindow::BuildSearchBox()
{
    using namespace WindowDesign;
    m_groupBox1 = NewControl<QGroupBox>(this, "GroupBox1", kGroupBox1);
    m_edit1 = NewControl<QLineEdit>(m_groupBox1, "Edit1", kEdit1);
    const QList<QIcon> badges = BadgeIcons();
    m_comboBoxEx1 = NewCreditList("ComboBoxEx1", kComboBoxEx1, badges);
    m_comboBoxEx2 = NewCreditList("ComboBoxEx2", kComboBoxEx2, badges);
    m_spinEdit1 = NewPriceBox("SpinEdit1", kSpinEdit1);
    m_spinEdit2 = NewPriceBox("SpinEdit2", kSpinEdit2);

    m_comboBox2 = NewControl<QComboBox>(m_groupBox1, "ComboBox2", kComboBox2);
    for (const char *order : kSortOrders) {
        m_comboBox2->addItem(Text(order));
    }
    m_comboBox2->setCurrentIndex(0);

    m_comboBox3 = NewControl<QComboBox>(m_groupBox1, "ComboBox3", kComboBox3);
    m_comboBox3->setMaxVisibleItems(kLocationListRows);
    for (const char *location : kLocations) {
        m_comboBox3->addItem(Text(location));
    }
    m_comboBox3->setCurrentIndex(0);

    QFont buttonFont(Text(kButtonFontFamily));
    buttonFont.setPixelSize(kButtonFontPixels);
    m_button1 = NewControl<QPushButton>(m_groupBox1, "Button1", kButton1, Text(kButton1Text));
    m_button2 = NewControl<QPushButton>(m_groupBox1, "Button2", kButton2, Text(kButton2Text));
    // The window shows no hints; the text stays with the button for assistive tools.
    m_button2->setAccessibleDescription(Text(kButton2Hint));
    for (QPushButton *button : {m_button1, m_button2}) {
        button->setFont(buttonFont);
        SetTextColour(button, QPalette::ButtonText, kActiveCaptionColour);
    }

    AddLabel(m_groupBox1, kLabel1Text, kLabel1);
    m_label3 = AddLabel(m_groupBox1, kLabel3Text, kLabel3);
    AddLabel(m_groupBox1, kLabel6Text, kLabel6);
    AddLabel(m_groupBox1, kLabel2Text, kLabel2);
    AddLabel(m_groupBox1, kLabel4Text, kLabel4);
}

QComboBox *
MainWindow::NewCreditList(const char *name, const QRect &geometry, const QList<QIcon> &badges)
{
    auto *list = NewControl<QComboBox>(m_groupBox1, name, geometry);
    list->setIconSize(BadgeImages::kSize);
    list->setMaxVisibleItems(WindowDesign::kCreditListRows);
    for (const QIcon &badge : badges) {
        list->addItem(badge, QString());
    }
    return list;
}

QSpinBox *MainWindow::NewPriceBox(const char *name, const QRect &geometry)
{
    auto *box = NewControl<QSpinBox>(m_groupBox1, name, geometry);
    box->setRange(0, WindowDesign::kPriceMaximum);
    box->setValue(0);
    return box;
}

void MainWindow::BuildResultsBox(const Deployment &deployment)
{
    m_groupBox3 = NewControl<QGroupBox>(this, "GroupBox3", WindowDesign::kGroupBox3);
    m_webBrowser1 =
            NewControl<QWebEngineView>(m_groupBox3, "WebBrowser1", WindowDesign::kWebBrowser1);
    m_webBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    m_webBrowser1->setAcceptDrops(false);
    // The view takes no focus of its own, and Qt leaves a widget without focus out of the tab
    // order; the page gets the focus through the view's inner widget.
    m_webBrowser1->setFocusPolicy(Qt::StrongFocus);
    m_page = new ResultsBrowserPage([this](const QUrl &url) { return LetNavigationGoOn(url); },
                                    [this](const QUrl &url) { m_opener.Open(url); },
                                    m_webBrowser1);
    // The results page needs no script: answers from the network cannot run any either.
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // The profile is off the record: its cache lives in memory and nothing of it is written to
    // disk, whatever the type says; the type says so as well.
    m_page->profile()->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_page->profile()->setHttpCacheMaximumSize(kPictureCacheBytes);
    // Pictures and badges from a server whose certificate comes from the deployment's own
    // authority (the demo's sandbox, say), as every client of the window's logic trusts it.
    m_page->TrustExtraAuthority(deployment.caFile);
    m_webBrowser1->setPage(m_page);
    m_webBrowser1->installEventFilter(this);

    m_inputFilter = new BrowserInputFilter(m_webBrowser1, this);
    qApp->installEventFilter(m_inputFilter);
}

void MainWindow::BuildCategoryPane(const Deployment &deployment)
{
    using namespace WindowDesign;
    m_treeView1 = NewControl<QTreeWidget>(this, "TreeView1", kTreeView1);
    m_treeView1->setColumnCount(1);
    m_treeView1->setHeaderHidden(true);
    m_treeView1->setIndentation(kTreeIndent);
    m_treeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every node is one line of text in the window's font: the tree need not measure each one.
    m_treeView1->setUniformRowHeights(true);
    SetTextColour(m_treeView1, QPalette::Text, kActiveCaptionColour);

    m_edit2 = NewControl<QLineEdit>(this, "Edit2", kEdit2);
    m_edit2->setReadOnly(true);
    SetTextColour(m_edit2, QPalette::Text, kActiveCaptionColour);

    m_label5 = new LinkLabel(this);
    m_label5->setObjectName("Label5");
    m_label5->setText(Text(deployment.webAddress));
    // Sized to its caption, which is the deployment's address, never narrower than designed.
    m_label5->setGeometry(kLabel5.x(),
                          kLabel5.y(),
                          std::max(kLabel5.width(), m_label5->sizeHint().width()),
                          kLabel5.height());
}

void MainWindow::SetTabOrder()
{
    QWidget *const chain[] = {m_edit1,
                              m_comboBoxEx1,
                              m_comboBoxEx2,
                              m_spinEdit1,
                              m_spinEdit2,
                              m_comboBox2,
                              m_comboBox3,
                              m_button1,
                              m_button2,
                              m_webBrowser1,
                              m_treeView1,
                              m_edit2};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The engine adds (and may replace) the browser's inner widget after the tab order is set;
    // it becomes the view's focus proxy right after being added, and only then can it be put in
    // the browser's place. Otherwise it would come last in the order.
    if (watched == m_webBrowser1 && event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent *>(event)->child()->isWidgetType()) {
        QMetaObject::invokeMethod(this, &MainWindow::SetTabOrder, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ConnectEvents()
{
    connect(m_button1, &QPushButton::clicked, this, [this] { Dispatch(&TForm1::Button1Click); });
    connect(m_button2, &QPushButton::clicked, this, [this] { Dispatch(&TForm1::Button2Click); });
    connect(m_label5, &LinkLabel::Clicked, this, [this] { Dispatch(&TForm1::Label5Click); });
    connect(m_label5, &LinkLabel::MouseMoved, this, [this] { Dispatch(&TForm1::Label5MouseMove); });
    connect(m_label5, &LinkLabel::MouseLeft, this, [this] { Dispatch(&TForm1::Label5MouseLeave); });
    connect(m_treeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        Dispatch(&TForm1::TreeView1Expanding, Node(item));
    });
    // A change of the selection, not of the current item: focusing the tree makes its first
    // node current without selecting anything, and that must not start a search.
    connect(m_treeView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> selected = m_treeView1->selectedItems();
        if (!selected.isEmpty()) {
            Dispatch(&TForm1::TreeView1Change, Node(selected.first()));
        }
    });
    // The search button is the window's default button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::PressSearchButton);
    }
}

template <typename... Parameters, typename... Arguments>
void MainWindow::Dispatch(void (TForm1::*handler)(Parameters...), Arguments &&...arguments)
{
    // Controls may still signal while the window is taken down, after the logic is gone.
    if (m_form) {
        (m_form.get()->*handler)(std::forward<Arguments>(arguments)...);
    }
}

void MainWindow::PressSearchButton()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == m_webBrowser1 || m_webBrowser1->isAncestorOf(focus))) {
        return;
    }
    // A button with the focus takes the Enter itself, as the default button gives way to it.
    auto *focusedButton = qobject_cast<QPushButton *>(focus);
    QPushButton *pressed = focusedButton ? focusedButton : m_button1;
    if (pressed->isEnabled()) {
        pressed->click();
    }
}

bool MainWindow::LetNavigationGoOn(const QUrl &url)
{
    if (!m_form) {
        return false;
    }
    bool cancel = false;
    m_form->WebBrowser1BeforeNavigate2(url.toString(QUrl::FullyEncoded).toStdString(), cancel);
    return !cancel;
}

void MainWindow::FormResize()
{
    using namespace WindowDesign;
    const int clientWidth = width();
    const int clientHeight = height();
    m_treeView1->resize(m_treeView1->width(), clientHeight - kTreeView1HeightMargin);
    // The label's height follows the window as designed; its text stays at the top.
    m_label5->resize(m_label5->width(), clientHeight - kLabel5HeightMargin);
    m_groupBox1->resize(clientWidth - kGroupBox1WidthMargin, m_groupBox1->height());
    m_groupBox3->resize(m_groupBox1->width(), clientHeight - kGroupBox3HeightMargin);
    m_webBrowser1->resize(m_groupBox3->width() - kWebBrowser1WidthMargin,
                          m_groupBox3->height() - kWebBrowser1HeightMargin);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Dispatch(&TForm1::FormClose);
    QWidget::closeEvent(event);
    m_closed = event->isAccepted();
}

void MainWindow::showEvent(QShowEvent *event)
{
    m_closed = false;
    QWidget::showEvent(event);
}

void MainWindow::SetCaption(const std::string &caption)
{
    const QString text = Text(caption);
    // The application's title follows the caption (set first, so it is not appended to it).
    QGuiApplication::setApplicationDisplayName(text);
    setWindowTitle(text);
}

void MainWindow::ShowWarning(const std::string &text, const std::string &caption)
{
    // A search that fails while the window closes still hands its warning over. A box shown
    // then would cancel the quit that the closing window has asked for, and with its owner
    // hidden, nothing would end the program.
    if (m_closed) {
        return;
    }
    m_warnings.Show(this, Text(text), Text(caption));
}

void MainWindow::PostToMainThread(std::function<void()> task)
{
    // Queued to this window: dropped, never run, once the window is gone.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void MainWindow::SetControlsEnabled(bool enabled)
{
    QWidget *const controls[] = {m_edit1,
                                 m_comboBox2,
                                 m_comboBox3,
                                 m_spinEdit1,
                                 m_spinEdit2,
                                 m_comboBoxEx1,
                                 m_comboBoxEx2,
                                 m_button1,
                                 m_button2,
                                 m_webBrowser1};
    for (QWidget *control : controls) {
        control->setEnabled(enabled);
    }
}

void MainWindow::FocusCategoryTree()
{
    m_treeView1->setFocus(Qt::OtherFocusReason);
}

void MainWindow::CentreCategoryName()
{
    m_edit2->setAlignment(Qt::AlignCenter);
}

void MainWindow::SetLinkLabelHighlighted(bool highlighted)
{
    m_label5->SetHighlighted(highlighted);
}

std::string MainWindow::KeywordText() const
{
    return m_edit1->text().toStdString();
}

void MainWindow::SetKeywordText(const std::string &text)
{
    m_edit1->setText(Text(text));
}

void MainWindow::SetCategoryName(const std::string &text)
{
    m_edit2->setText(Text(text));
}

int MainWindow::SortIndex() const
{
    return m_comboBox2->currentIndex();
}

int MainWindow::LocationIndex() const
{
    return m_comboBox3->currentIndex();
}

std::string MainWindow::LocationText() const
{
    return m_comboBox3->currentText().toStdString();
}

int MainWindow::LowestPrice() const
{
    return m_spinEdit1->value();
}

int MainWindow::HighestPrice() const
{
    return m_spinEdit2->value();
}

void MainWindow::SetLowestPrice(int price)
{
    m_spinEdit1->setValue(price);
}

void MainWindow::SetHighestPrice(int price)
{
    m_spinEdit2->setValue(price);
}

int MainWindow::LowestCreditIndex() const
{
    return m_comboBoxEx1->currentIndex();
}

int MainWindow::HighestCreditIndex() const
{
    return m_comboBoxEx2->currentIndex();
}

void MainWindow::SetLowestCreditIndex(int index)
{
    m_comboBoxEx1->setCurrentIndex(index);
}

void MainWindow::SetHighestCreditIndex(int index)
{
    m_comboBoxEx2->setCurrentIndex(index);
}

QComboBox *MainWindow::ListOf(ChoiceList list) const
{
    return list == ChoiceList::Sort ? m_comboBox2 : m_comboBox3;
}

std::vector<std::string> MainWindow::ListEntries(ChoiceList list) const
{
    const QComboBox *combo = ListOf(list);
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i) {
        entries.push_back(combo->itemText(i).toStdString());
    }
    return entries;
}

void MainWindow::ShowListEntries(ChoiceList list, const std::vector<bool> &shown)
{
    QComboBox *combo = ListOf(list);
    auto *popup = qobject_cast<QListView *>(combo->view());
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    int firstShown = -1;
    for (int i = 0; i < combo->count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const bool show = at >= shown.size() || shown[at];
        // Hidden from the popup and disabled, so that neither the keys nor the wheel select it.
        if (popup) {
            popup->setRowHidden(i, !show);
        }
        if (QStandardItem *item = model ? model->item(i) : nullptr) {
            item->setEnabled(show);
        }
        if (show && firstShown < 0) {
            firstShown = i;
        }
    }
    const auto current = static_cast<std::size_t>(combo->currentIndex());
    if (current < shown.size() && !shown[current]) {
        combo->setCurrentIndex(firstShown);
    }
}

void MainWindow::SetCreditListsShown(bool shown)
{
    for (QWidget *control : {static_cast<QWidget *>(m_comboBoxEx1),
                             static_cast<QWidget *>(m_comboBoxEx2),
                             static_cast<QWidget *>(m_label3)}) {
        control->setVisible(shown);
    }
}

void MainWindow::SetKeywordButtonShown(bool shown)
{
    m_button2->setVisible(shown);
}

void MainWindow::ClearTree()
{
    m_treeView1->clear();
}

TreeNode MainWindow::AddTopNode(const std::string &text, std::int64_t id)
{
    auto *item = new QTreeWidgetItem(m_treeView1, QStringList{Text(text)});
    item->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(id));
    return Node(item);
}

TreeNode MainWindow::AddChildNode(TreeNode parent, const std::string &text, std::int64_t id)
{
    if (!parent) {
        return {};
    }
    auto *item = new QTreeWidgetItem(Item(parent), QStringList{Text(text)});
    item->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(id));
    return Node(item);
}

void MainWindow::RemoveChildren(TreeNode node)
{
    if (node) {
        qDeleteAll(Item(node)->takeChildren());
    }
}

int MainWindow::ChildCount(TreeNode node) const
{
    return node ? Item(node)->childCount() : 0;
}

TreeNode MainWindow::Child(TreeNode node, int index) const
{
    return node ? Node(Item(node)->child(index)) : TreeNode();
}

TreeNode MainWindow::FirstNode() const
{
    return Node(m_treeView1->topLevelItem(0));
}

std::string MainWindow::NodeText(TreeNode node) const
{
    return node ? Item(node)->text(0).toStdString() : std::string();
}

std::int64_t MainWindow::NodeId(TreeNode node) const
{
    return node ? Item(node)->data(0, Qt::UserRole).toLongLong() : 0;
}

void MainWindow::NavigateBlank()
{
    m_page->ShowBlank();
}

void MainWindow::ShowPage(const std::string &html)
{
    m_page->ShowHtml(QByteArray::fromStdString(html));
}

void MainWindow::OpenInSystemBrowser(const std::string &url)
{
    m_opener.Open(QUrl(Text(url)));
}

} // namespace velmora
