/*
 * Drives the whole program in one process, with the window and its logic against a sandbox
 * marketplace served over https, through the real browser engine. initTestCase builds the
 * certificate-authority file, then the sandbox, then the window from a deployment that trusts that
 * file, and waits for the first page of 40 item blocks; every case shares that one window.
 * ShowFirstPage, MarkCurrentDocument and WaitForNewDocumentWithItems bracket each search: mark the
 * shown document, act, then wait for an idle caption, a different document with the expected block
 * count, and a first paint. The flag m_firstPageShown records whether the start-up page is still
 * shown, so a case that changes the search clears it and the next case that needs page 1 searches
 * again. Requests recorded by the sandbox are cleared before an action and counted after it, so
 * each count covers that action alone.
 */
#include "MainWindowTest.h"

#include "WindowUnderTest.h"
#include "controller/ResultsPage.h"
#include "harness/TemporaryFile.h"
#include "harness/WebTestSupport.h"
#include "sandbox/SandboxServer.h"
#include "window/ApplicationLook.h"
#include "window/BadgeImages.h"
#include "window/WindowDesign.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

namespace velmora {

using namespace WebTestSupport;

namespace {

// The scripts below run in the shown page through RunScript or WaitForScriptValue; each item block
// is an element of class mydiv.
const QString kItemBlocks = QStringLiteral("document.querySelectorAll('.mydiv').length");
const QString kFirstTitle = QStringLiteral("document.querySelector('.mydiv a[title]').title");
const QString kPicturesLoaded =
        QStringLiteral("Array.from(document.querySelectorAll('.mydiv a img'))"
                       ".every(p => p.complete && p.naturalWidth > 0)");
// Both page links lie whole (one line box each) below the last row of item blocks.
const QString kPagerBelowItems = QStringLiteral(
        "(() => { const blocks = document.querySelectorAll('.mydiv');"
        " const bottom = blocks[blocks.length - 1].getBoundingClientRect().bottom;"
        " const links = document.querySelectorAll('a[href=\"http://back/\"], "
        "a[href=\"http://next/\"]');"
        " return links.length == 2 && Array.from(links).every(a => a.getClientRects().length == 1"
        " && a.getBoundingClientRect().top >= bottom); })()");
// Each block's picture address, item link, seller nick and badge address.
const QString kBlockValues = QStringLiteral(
        "Array.from(document.querySelectorAll('.mydiv')).map(b => {"
        " const links = b.querySelectorAll('a'); const images = b.querySelectorAll('img');"
        " return [images[0].getAttribute('src'), links[0].getAttribute('href'),"
        " links[2].textContent, images[images.length - 1].getAttribute('src')]; })");

// The control names in the order Tab should visit them, compared whole against the focus chain; a
// name missing here or an extra stop fails the comparison.
const QStringList kTabOrder = {"Edit1",
                               "ComboBoxEx1",
                               "ComboBoxEx2",
                               "SpinEdit1",
                               "SpinEdit2",
                               "ComboBox2",
                               "ComboBox3",
                               "Button1",
                               "Button2",
                               "WebBrowser1",
                               "TreeView1",
                               "Edit2"};

// The search controls, disabled while a search runs.
const char *const kSearchControls[] = {"Edit1",
                                       "ComboBox2",
                                       "ComboBox3",
                                       "SpinEdit1",
                                       "SpinEdit2",
                                       "ComboBoxEx1",
                                       "ComboBoxEx2",
                                       "Button1",
                                       "Button2",
                                       "WebBrowser1"};

// The last item search the sandbox answered.
std::map<std::string, std::string> LastItemSearch(const SandboxServer &sandbox)
{
    // Stays empty when no answered search is recorded, so a caller's operator[] then yields empty
    // strings rather than throwing.
    std::map<std::string, std::string> params;
    // Requests are scanned in recorded order and each match overwrites the last, so the latest
    // answered search wins.
    for (const RecordedRequest &request : sandbox.Requests()) {
        // A status of 0 is skipped, so a search recorded without a status does not count as
        // answered.
        if (request.method == "taobao.taobaoke.items.get" && request.status != 0) {
            params = request.params;
        }
    }
    return params;
}

} // namespace

// Defined here, where the full types are included, so the unique_ptr members of types only
// declared in the header can be destroyed.
MainWindowTest::MainWindowTest() = default;
MainWindowTest::~MainWindowTest() = default;

void MainWindowTest::initTestCase()
{
    // The look is applied before any window exists, so the window is built with it.
    ApplicationLook::Apply(*qApp);
    // The file exists before the sandbox, which is given its path as options.caFile; the
    // deployment below points at the same path so clients and browser trust the sandbox's
    // authority.
    m_caFile = std::make_unique<TemporaryFile>();
    SandboxOptions options;
    options.hostileSellers = true;
    options.logRequests = false;
    options.https = true;
    options.caFile = m_caFile->Path();
    // The sandbox comes before the window because the deployment the window is built from is
    // derived from it.
    m_sandbox = std::make_unique<SandboxServer>(options);
    Deployment deployment = SandboxDeployment(*m_sandbox);
    deployment.caFile = m_caFile->Path();
    m_ui = std::make_unique<WindowUnderTest>(deployment);
    // The window must be exposed before the browser can paint, and the first page of 40 blocks
    // must be in before any case runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_ui->Window()));
    WaitForNewDocumentWithItems(40);
    m_firstPageShown = true;
}

void MainWindowTest::cleanupTestCase()
{
    // Torn down in reverse order of creation: the window goes while the sandbox it talks to still
    // answers, and the sandbox before the file it was given.
    m_ui.reset();
    m_sandbox.reset();
    m_caFile.reset();
}

void MainWindowTest::cleanup()
{
    // Each case starts with no injected faults and nothing recorded as seen, whatever the previous
    // case left.
    m_sandbox->SetFaults({});
    m_ui->ClearSeen();
}

void MainWindowTest::ShowFirstPage()
{
    // The start-up page is still shown, so no new search is needed.
    if (m_firstPageShown) {
        return;
    }
    // A search started while one runs would not be taken, so the window must be idle first.
    QVERIFY(WaitUntil([&] { return m_ui->Caption().startsWith(IdleCaptionStart()); }));
    // Keyword, sort and location go back to their first entries, the criteria the start-up page
    // was fetched with.
    m_ui->Control<QLineEdit>("Edit1")->clear();
    m_ui->Control<QComboBox>("ComboBox2")->setCurrentIndex(0);
    m_ui->Control<QComboBox>("ComboBox3")->setCurrentIndex(0);
    // Marked before the click, so the wait below can tell the new document from the one already
    // shown.
    MarkCurrentDocument();
    m_ui->Control<QPushButton>("Button1")->click();
    WaitForNewDocumentWithItems(40);
    m_firstPageShown = true;
}

void MainWindowTest::MarkCurrentDocument()
{
    // MarkDocument's result is checked, so a page that could not be marked fails here rather than
    // letting the later wait pass on the old document.
    QVERIFY(MarkDocument(m_ui->Browser()->page()));
}

void MainWindowTest::WaitForNewDocumentWithItems(int blocks)
{
    // Idle caption first, then a new document with the given number of item blocks, then a first
    // paint; a screenshot or click after this sees the finished page.
    QVERIFY(WaitUntil([&] { return m_ui->Caption().startsWith(IdleCaptionStart()); }));
    QVERIFY(WaitForNewDocument(m_ui->Browser()->page(), kItemBlocks, blocks));
    QVERIFY(WaitForFirstPaint(m_ui->Browser()->page()));
}

void MainWindowTest::ClickInBrowser(const QString &elementExpression)
{
    // A negative x means the expression found no element, so the check names the expression
    // instead of clicking at a wrong point.
    const QPoint centre = ElementCentre(m_ui->Browser()->page(), elementExpression);
    QVERIFY2(centre.x() >= 0, qPrintable(elementExpression));
    // The click goes to the engine's inner widget, which takes the browser's real input, at the
    // element's centre in view coordinates.
    QTest::mouseClick(m_ui->Browser()->focusProxy(), Qt::LeftButton, {}, centre);
}

void MainWindowTest::ClickPagerAndWaitForPage(const char *linkText, int pageNo)
{
    // Cleared first, so the count at the end covers only the searches this click caused.
    m_sandbox->ClearRequests();
    MarkCurrentDocument();
    ClickInBrowser(LinkWithText(QString::fromUtf8(linkText)));
    // The wait ends when the latest answered item search asked for the wanted page_no, e.g. "2"
    // after the next-page link on page 1.
    QVERIFY(WaitUntil(
            [&] { return LastItemSearch(*m_sandbox)["page_no"] == std::to_string(pageNo); }));
    WaitForNewDocumentWithItems(40);
    QCOMPARE(RequestsFor("taobao.taobaoke.items.get"), 1); // one click, one search
}

int MainWindowTest::RequestsFor(const std::string &method) const
{
    // Requests are copied once, so the count works on one consistent list.
    const std::vector<RecordedRequest> requests = m_sandbox->Requests();
    return static_cast<int>(std::count_if(
            requests.begin(), requests.end(), [&](const auto &r) { return r.method == method; }));
}

void MainWindowTest::startUpShowsTheFetchedTreeAndTheDesignedControls()
{
    // The checks below depend on the start-up page, so it is shown again if an earlier case
    // changed it.
    ShowFirstPage();
    QWebEnginePage *page = m_ui->Browser()->page();
    // Pictures and badges over https, from an authority only the deployment trusts.
    QVERIFY(WaitForScriptValue(page, kPicturesLoaded, true));
    // Both picture and badge addresses of each block must start with the sandbox root, which
    // itself must be https.
    const QString root = QString::fromStdString(m_sandbox->SiteRoot());
    QVERIFY(root.startsWith("https://"));
    const QVariantList blocks = RunScript(page, kBlockValues).toList();
    QVERIFY(!blocks.isEmpty());
    for (const QVariant &block : blocks) {
        const QStringList values = block.toStringList();
        // values holds picture, item link, nick and badge as kBlockValues returns them; 0 and 3
        // are the two addresses.
        QVERIFY2(values[0].startsWith(root) && values[3].startsWith(root),
                 qPrintable(values.join(' ')));
    }
    SaveScreenshot(m_ui->Window(), "start-up");
    QCOMPARE(RunScript(page, kPagerBelowItems), QVariant(true));

    // The exact idle caption at start-up, prefix plus the fixed ending.
    QCOMPARE(m_ui->Caption(), IdleCaptionStart() + "80726415）");
    auto *tree = m_ui->Control<QTreeWidget>("TreeView1");
    QVERIFY(tree->topLevelItemCount() > 1);
    // The first top-level item has no children, unlike the other categories, which carry a
    // placeholder until expanded.
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("所有类目"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    auto *name = m_ui->Control<QLineEdit>("Edit2");
    QCOMPARE(name->text(), QString("所有类目"));
    QVERIFY(name->isReadOnly());
    QCOMPARE(name->alignment(), Qt::AlignCenter);
    // Both credit lists show every badge at the badge size; the lowest starts at index 0, the
    // highest at 19.
    for (const auto &[list, selected] : {std::pair{"ComboBoxEx1", 0}, {"ComboBoxEx2", 19}}) {
        auto *credit = m_ui->Control<QComboBox>(list);
        QCOMPARE(credit->count(), BadgeImages::kCount);
        QCOMPARE(credit->currentIndex(), selected);
        QCOMPARE(credit->iconSize(), BadgeImages::kSize);
    }
    QCOMPARE(m_ui->Control<QComboBox>("ComboBox3")->count(), 63);
    QCOMPARE(m_ui->Control<QComboBox>("ComboBox2")->count(), 6);
    // Window, tree and browser sizes are checked exactly against the designed layout.
    QCOMPARE(m_ui->Window()->size(), QSize(945, 681));
    QCOMPARE(tree->height(), 627);
    QCOMPARE(m_ui->Browser()->size(), QSize(699, 596));
}

void MainWindowTest::listsHoldTheDesignedItemsInOrder_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    // The sort orders, whose index picks the sort key; one has a trailing blank.
    const QStringList sortOrders = {"默认排序",
                                    "按价格从高到低",
                                    "按价格从低到高 ",
                                    "按信用从高到低",
                                    "成交量成高到低",
                                    "成交量从低到高"};
    // Each sort order is checked at its own index, so a reordering or a lost trailing blank fails
    // the row named with that index.
    for (int i = 0; i < sortOrders.size(); ++i) {
        QTest::addRow("sort %d", i) << "ComboBox2" << i << sortOrders[i];
    }
    // The locations: the five groups (their index picks the group's places), then the first and
    // last of each run of single places, which go out by their text.
    const std::pair<int, const char *> locations[] = {
            {0, "所有地区"},
            {1, "江浙沪"},
            {2, "珠三角"},
            {3, "港澳台"},
            {4, "海外"},
            {5, "北京"},
            {20, "苏州"},
            {21, "温州"},
            {35, "东莞"},
            {36, "安徽"},
            {49, "江西"},
            {50, "吉林"},
            {62, "浙江"},
    };
    // Rows are named by index, e.g. "location 20" expects the text at index 20 of ComboBox3.
    for (const auto &[index, text] : locations) {
        QTest::addRow("location %d", index) << "ComboBox3" << index << QString::fromUtf8(text);
    }
}

void MainWindowTest::listsHoldTheDesignedItemsInOrder()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(m_ui->Control<QComboBox>(qPrintable(list))->itemText(index), text);
}

void MainWindowTest::listsDropDownAsPlainListsOfTheirDesignedRows_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");
    QTest::addRow("locations") << "ComboBox3" << WindowDesign::kLocationListRows; // of 63
    QTest::addRow("lowest credit") << "ComboBoxEx1" << WindowDesign::kCreditListRows;
}

void MainWindowTest::listsDropDownAsPlainListsOfTheirDesignedRows()
{
    QFETCH(QString, list);
    QFETCH(int, rows);
    auto *box = m_ui->Control<QComboBox>(qPrintable(list));
    // A list shown as a menu would put the current item over the box, and show every item.
    const int chosen = box->currentIndex();
    // The middle item is made current so that a menu-style popup would open over the box; a plain
    // list still drops below it.
    box->setCurrentIndex(box->count() / 2);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QVERIFY(WaitUntil([&] { return view->isVisible(); }));
    // Rows shown are the whole rows that fit in the viewport, e.g. a 200-pixel viewport with
    // 20-pixel rows gives 10.
    const int rowsShown = view->viewport()->height() / view->sizeHintForRow(0);
    const int listTop = view->window()->geometry().top();
    const int boxBottom = box->mapToGlobal(QPoint(0, box->height())).y();
    // The popup is closed and the choice restored before comparing, so a failed comparison leaves
    // the shared window as it was.
    box->hidePopup();
    box->setCurrentIndex(chosen);
    QCOMPARE(rowsShown, rows);
    // One pixel of overlap is allowed between the popup's top and the box's bottom edge.
    QCOMPARE_GE(listTop, boxBottom - 1);
}

void MainWindowTest::sellerLinksOpenTheShopsAffiliateLink_data()
{
    QTest::addColumn<QString>("nick");
    QTest::newRow("Chinese") << QStringLiteral("张三");
    QTest::newRow("space and capitals") << QStringLiteral("Abc Shop");
    QTest::newRow("URL syntax") << QStringLiteral("a/b&c?d#e%f");
}

void MainWindowTest::sellerLinksOpenTheShopsAffiliateLink()
{
    QFETCH(QString, nick);
    ShowFirstPage();
    // Cleared so that only the shop lookup caused by this click is counted.
    m_sandbox->ClearRequests();

    ClickInBrowser(LinkWithText(nick));
    QVERIFY(WaitUntil([&] { return m_ui->Opened().size() == 1; }));
    std::vector<RecordedRequest> shopLookups = m_sandbox->Requests();
    // Only shop lookups remain, and there must be exactly one, made with the clicked nick
    // unchanged, markup and URL syntax included.
    std::erase_if(shopLookups, [](const auto &r) { return r.method != "taobao.shop.get"; });
    QCOMPARE(shopLookups.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(shopLookups.front().params.at("nick")), nick);
    QVERIFY(m_ui->Opened().first().toString().startsWith(
            QString::fromStdString(m_sandbox->SiteRoot())));
    // The seller link opens an address from the sandbox without starting a search, so the caption
    // stays idle.
    QVERIFY(m_ui->Caption().startsWith(IdleCaptionStart())); // no search was started
}

void MainWindowTest::keysInTheBrowserAreDroppedWhileLeftClicksFollowLinks()
{
    ShowFirstPage();
    m_ui->Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_ui->Window()));
    QWidget *inner = m_ui->Browser()->focusProxy();
    inner->setFocus();
    QVERIFY(WaitUntil([&] { return inner->hasFocus(); }));
    // Counts the events that reach the inner widget from here on.
    ReceivedEvents received(inner);

    // Each of these would scroll the page if it reached it; the right button would open a menu.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Space}) {
        QTest::keyClick(inner, key);
    }
    // The right click is made away from the page's edge, where it would open a menu if it got
    // through.
    QTest::mouseClick(inner, Qt::RightButton, {}, QPoint(300, 300));
    for (const QEvent::Type type : {QEvent::KeyPress,
                                    QEvent::KeyRelease,
                                    QEvent::MouseButtonPress,
                                    QEvent::MouseButtonRelease,
                                    QEvent::ContextMenu}) {
        QVERIFY2(received.Count(type) == 0, qPrintable(QString::number(type)));
    }

    // The page takes input in order: once the click has arrived, nothing before it scrolled.
    ClickInBrowser(LinkWithText(QStringLiteral("张三")));
    QVERIFY(WaitUntil([&] { return m_ui->Opened().size() == 1; }));
    // Exactly one press got through, the left click, which proves the dropped keys were not simply
    // delayed.
    QCOMPARE(received.Count(QEvent::MouseButtonPress), 1);
    QCOMPARE(ScrollTop(m_ui->Browser()->page()), 0);
    // No menu is left open from the right click.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    SaveScreenshot(m_ui->Window(), "browser-input");
}

void MainWindowTest::tabVisitsTheControlsInTheirDesignedOrderAndLeavesTheBrowser()
{
    // The page is shown, so the engine has made the inner widget that takes the browser's focus.
    ShowFirstPage();
    QList<QWidget *> controls;
    for (const QString &name : kTabOrder) {
        controls << m_ui->Control<QWidget>(qPrintable(name));
    }
    // The stops that Tab visits, as Qt picks them from the focus chain, each named after the
    // control that holds it (a spin box's or the browser's inner widget stands for the control).
    QStringList stops;
    QWidget *const first = controls.first();
    QWidget *widget = first;
    // The chain is circular, so the walk ends back at the first control; the size bound also ends
    // it once more stops than expected are found, enough to fail the comparison.
    do {
        // A stop is a widget Tab can reach: tab focus in its policy, no focus proxy, visible
        // within the window and enabled.
        const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
                && !widget->focusProxy() && widget->isVisibleTo(m_ui->Window())
                && widget->isEnabled();
        if (stop) {
            const auto holder = std::find_if(controls.cbegin(), controls.cend(), [&](QWidget *c) {
                return c == widget || c->isAncestorOf(widget);
            });
            // A widget inside a listed control is named after that control; one outside all of
            // them is named by its class, so the comparison shows it.
            stops << (holder != controls.cend()
                              ? (*holder)->objectName()
                              : QString::fromLatin1(widget->metaObject()->className()));
        }
        widget = widget->nextInFocusChain();
    } while (widget != first && stops.size() <= kTabOrder.size());
    QCOMPARE(stops, kTabOrder);

    // The keys themselves: into the browser and out again, both ways, and out of the page after
    // a click in it. The page never sees them.
    m_ui->Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_ui->Window()));
    QWidget *browser = m_ui->Browser();
    auto *keywordLink = m_ui->Control<QWidget>("Button2");
    auto *tree = m_ui->Control<QWidget>("TreeView1");
    // Focus is in the browser when the focus widget lies anywhere inside it, since the engine's
    // inner widget takes the focus.
    const auto inBrowser = [browser] {
        QWidget *focus = QApplication::focusWidget();
        return focus && browser->isAncestorOf(focus);
    };
    // Each key goes to whatever holds the focus at that moment, as a real key press would.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    keywordLink->setFocus();
    QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == keywordLink; }));
    press(Qt::Key_Tab);
    QVERIFY(WaitUntil([&] { return inBrowser(); }));
    press(Qt::Key_Tab);
    QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == tree; }));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(WaitUntil([&] { return inBrowser(); }));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == keywordLink; }));

    // A left click near the corner puts the focus in the page; the empty Opened list afterwards
    // shows it followed no link.
    QTest::mouseClick(browser->focusProxy(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(WaitUntil([&] { return inBrowser(); }));
    press(Qt::Key_Tab);
    QVERIFY(WaitUntil([&] { return QApplication::focusWidget() == tree; }));
    QVERIFY(m_ui->Opened().isEmpty());
}

void MainWindowTest::categoriesLoadOnceAndThePagerPagesBothWays()
{
    ShowFirstPage();
    // The first expansion loads the sub-categories, once.
    auto *tree = m_ui->Control<QTreeWidget>("TreeView1");
    // Item 1, not item 0, because item 0 has no children to load.
    QTreeWidgetItem *category = tree->topLevelItem(1);
    QCOMPARE(category->childCount(), 1); // the placeholder that makes it expandable
    QCOMPARE(category->child(0)->text(0), QString());
    m_sandbox->ClearRequests();
    category->setExpanded(true);
    QVERIFY(WaitUntil(
            [&] { return category->childCount() > 0 && !category->child(0)->text(0).isEmpty(); }));
    category->setExpanded(false);
    category->setExpanded(true);
    // Collapsing and expanding again loads nothing more.
    QCOMPARE(RequestsFor("taobao.itemcats.get"), 1);
    category->setExpanded(false);

    QWebEnginePage *page = m_ui->Browser()->page();
    const QString firstPageTitle = RunScript(page, kFirstTitle).toString();
    QVERIFY(!firstPageTitle.isEmpty());
    // Cleared while paging, so if a check fails the next case shows page 1 again; set back once
    // page 1 is shown.
    m_firstPageShown = false;
    ClickPagerAndWaitForPage("下一页", 2);
    // A different first title shows that page 2's items replaced page 1's.
    QVERIFY(RunScript(page, kFirstTitle).toString() != firstPageTitle);
    SaveScreenshot(m_ui->Window(), "page-2");

    ClickPagerAndWaitForPage("上一页", 1);
    QCOMPARE(RunScript(page, kFirstTitle).toString(), firstPageTitle);
    m_firstPageShown = true;
    QVERIFY(m_ui->Opened().isEmpty());
}

void MainWindowTest::aPageOverThreeMegabytesShowsWithItsPicturesAndWorkingLinks()
{
    ShowFirstPage();
    QWebEnginePage *page = m_ui->Browser()->page();
    const QVariantList blocks = RunScript(page, kBlockValues).toList();
    QCOMPARE(blocks.size(), 40);

    // The sandbox's items with item links as long as the page takes them (Chinese text in them,
    // then quotes, each five bytes once escaped on the page) and titles full of markup
    // characters: the page is made as the window's logic makes it.
    const QString suffix = QStringLiteral("_160x160.jpg");
    const auto withNote = [](const QString &address, const QString &note) {
        QUrl link(address);
        QUrlQuery query(link);
        query.addQueryItem(QStringLiteral("note"), note);
        link.setQuery(query);
        return link.toString().toStdString();
    };
    PInfo rows;
    QStringList notes;
    // Each row is built from the shown block's values, so pictures, nicks and badges are ones the
    // sandbox serves.
    for (int i = 0; i < blocks.size(); ++i) {
        const QStringList values = blocks[i].toStringList();
        QString picture = values[0];
        // The suffix's length is cut from the end, leaving the picture address without it.
        picture.chop(suffix.size());
        const QString start = QString::number(i) + QStringLiteral("长链接");
        // Quotes fill the link to exactly kMaxAddressBytes; e.g. a limit of 2000 and a 1900-byte
        // link with the start note gives 100 quotes, which the comparison below confirms.
        const auto quotes =
                static_cast<qsizetype>(kMaxAddressBytes - withNote(values[1], start).size());
        notes << start + QString("'").repeated(quotes);
        const std::string link = withNote(values[1], notes.last());
        QCOMPARE(link.size(), kMaxAddressBytes);
        rows.push_back(Info{picture.toStdString(),
                            "99.00",
                            QStringLiteral("标题 %1 \"引号\" & <b>'x'</b>").arg(i).toStdString(),
                            link,
                            values[2].toStdString(),
                            "杭州",
                            values[3].toStdString()});
    }
    const std::string html = BuildResultsPage(rows);
    // The built page must exceed three megabytes, the size this case is about.
    QVERIFY(html.size() > 3 * 1024 * 1024);

    MarkCurrentDocument();
    // Shown directly rather than by a search, so the flag is cleared for the next case.
    m_ui->Window()->ShowPage(html);
    m_firstPageShown = false;
    WaitForNewDocumentWithItems(40);
    QVERIFY(WaitForScriptValue(page, kPicturesLoaded, true));
    // A page shown from text takes localhost as its address.
    QCOMPARE(RunScript(page, "document.URL").toString(), QString("http://localhost/"));
    QCOMPARE(RunScript(page, kPagerBelowItems), QVariant(true));
    // The first and last blocks, checked for the escaped title and the note surviving intact.
    for (int i : {0, 39}) {
        const QString block = QStringLiteral("document.querySelectorAll('.mydiv')[%1]").arg(i);
        QCOMPARE(RunScript(page, block + ".querySelector('a[title]').title").toString(),
                 QString::fromStdString(rows[i].title));
        const QUrl href(RunScript(page, block + ".querySelector('a').href").toString());
        QCOMPARE(QUrlQuery(href).queryItemValue("note", QUrl::FullyDecoded), notes[i]);
    }
    SaveScreenshot(m_ui->Window(), "large-page");

    // An item link, a seller link and a page link, as on any page.
    ClickInBrowser("document.querySelectorAll('.mydiv')[1].querySelector('a[title]')");
    QVERIFY(WaitUntil([&] { return m_ui->Opened().size() == 1; }));
    QCOMPARE(QUrlQuery(m_ui->Opened().first()).queryItemValue("note", QUrl::FullyDecoded),
             notes[1]);
    // Cleared so that the count covers only the seller click's shop lookup.
    m_sandbox->ClearRequests();
    ClickInBrowser(LinkWithText(QString::fromStdString(rows[0].nick)));
    QVERIFY(WaitUntil([&] { return m_ui->Opened().size() == 2; }));
    QCOMPARE(RequestsFor("taobao.shop.get"), 1);
    // The pager still works from a page shown directly, and its search replaces it.
    ClickPagerAndWaitForPage("下一页", 2);
}

void MainWindowTest::aPageShownAgainTakesItsPicturesFromMemory()
{
    ShowFirstPage();
    QWebEnginePage *page = m_ui->Browser()->page();
    QVERIFY(WaitForScriptValue(page, kPicturesLoaded, true));
    // The cache is the engine's memory: nothing of it outlives the program.
    QVERIFY(page->profile()->isOffTheRecord());

    m_sandbox->ClearRequests();
    MarkCurrentDocument();
    m_ui->Control<QPushButton>("Button1")->click();
    WaitForNewDocumentWithItems(40);
    QVERIFY(WaitForScriptValue(page, kPicturesLoaded, true));
    QCOMPARE(RequestsFor("taobao.taobaoke.items.get"), 1);
    const std::vector<RecordedRequest> requests = m_sandbox->Requests();
    // Pictures and badges are served under these two paths, so none requested means all came from
    // memory.
    const auto pictures = std::count_if(requests.begin(), requests.end(), [](const auto &r) {
        return r.path.starts_with("/pic/") || r.path.starts_with("/newrank/");
    });
    QCOMPARE(pictures, 0);
}

void MainWindowTest::enterSearchesWithTheCriteriaShownWhileTheControlsAreDisabled()
{
    // The window's criteria change here, so the flag is cleared for the next case to show the
    // first page again.
    QVERIFY(WaitUntil([&] { return m_ui->Caption().startsWith(IdleCaptionStart()); }));
    m_firstPageShown = false;
    m_sandbox->ClearRequests();
    m_ui->Control<QComboBox>("ComboBox2")->setCurrentIndex(2);  // "按价格从低到高 "
    m_ui->Control<QComboBox>("ComboBox3")->setCurrentIndex(20); // "苏州"
    auto *keyword = m_ui->Control<QLineEdit>("Edit1");
    m_ui->Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_ui->Window()));
    keyword->setFocus();
    keyword->setText(QStringLiteral("连衣裙"));
    QTest::keyClick(keyword, Qt::Key_Return);

    // The run has started and cannot end before the event loop runs again.
    QCOMPARE(m_ui->Caption(), BusyCaption());
    for (const char *name : kSearchControls) {
        QVERIFY2(!m_ui->Control<QWidget>(name)->isEnabled(), name);
    }
    // The tree, name field and label stay usable during a search.
    for (const char *name : {"TreeView1", "Edit2", "Label5"}) {
        QVERIFY2(m_ui->Control<QWidget>(name)->isEnabled(), name);
    }
    SaveScreenshot(m_ui->Window(), "running");

    QVERIFY(WaitUntil([&] { return m_ui->Caption().startsWith(IdleCaptionStart()); }));
    for (const char *name : kSearchControls) {
        QVERIFY2(m_ui->Control<QWidget>(name)->isEnabled(), name);
    }
    // Focus goes to the tree when the search ends.
    QCOMPARE(m_ui->Window()->focusWidget(), m_ui->Control<QWidget>("TreeView1"));
    std::map<std::string, std::string> search = LastItemSearch(*m_sandbox);
    QCOMPARE(search["keyword"], std::string("连衣裙"));
    QCOMPARE(search["area"], std::string("苏州"));
    // Sort index 2 is sent as its key, while the location is sent by its text.
    QCOMPARE(search["sort"], std::string("price_asc"));

    // A button with the focus takes the Enter: here the keyword link, and no search starts.
    m_sandbox->ClearRequests();
    auto *keywordLink = m_ui->Control<QPushButton>("Button2");
    keywordLink->setFocus();
    QVERIFY(WaitUntil([&] { return keywordLink->hasFocus(); }));
    QTest::keyClick(keywordLink, Qt::Key_Return);
    QVERIFY(WaitUntil([&] { return m_ui->Opened().size() == 1; }));
    // The keyword link opens an address through one list-url request and no item search.
    QCOMPARE(RequestsFor("taobao.taobaoke.listurl.get"), 1);
    QVERIFY(m_ui->Caption().startsWith(IdleCaptionStart()));
    QCOMPARE(RequestsFor("taobao.taobaoke.items.get"), 0);
}

} // namespace velmora
