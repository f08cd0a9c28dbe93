/*
 * Wires the main window's handlers to the parts that do their work, and runs the start-up sequence
 * that joins them. The constructor builds the parts in member order, sets every client's transport
 * and starts the start-up fetch. FormCreate and the fetch's kStartUpDone completion each call
 * FinishStartUp only when StartUpFetch reports that the other has happened too. Worker completions
 * arrive through OnCompletion and are sent on by message. A search or tree change is refused while
 * the start-up fetch runs.
 */
#include "controller/Form1.h"

#include "controller/LinkDecision.h"
#include "controller/SearchConstants.h"

#include <limits>
#include <utility>

namespace velmora {

// m_runs hands each completion to OnCompletion with its message and run number. m_topLevelRuns
// ignores both and only tells the tree that the top-level categories arrived. The initializers
// follow member declaration order, so each part receives parts that are already built.
TForm1::TForm1(MainWindowView &view, Deployment deployment)
    : m_view(view)
    , m_deployment(std::move(deployment))
    , m_windowCaption(MakeWindowCaption(m_deployment.chatGroup))
    , m_runs(view, [this](int message, std::uint64_t run) { OnCompletion(message, run); })
    , m_topLevelRuns(view, [this](int, std::uint64_t) { m_tree.OnTopLevelFetched(); })
    , m_commands(view, m_runs, m_windowCaption)
    , m_choices(view, m_deployment.affiliateNick)
    , m_search(view, m_runs, m_clients, m_choices, m_deployment, m_windowCaption)
    , m_tree(view, m_commands, m_topLevelRuns, m_clients)
    , m_links(view,
              m_commands,
              XMLData1,
              m_clients,
              m_choices,
              m_search.ItemRecords(),
              m_deployment,
              m_windowCaption)
    , m_startUp(XMLData1, m_clients, m_deployment, m_runs, m_search, m_tree, m_choices)
{
    // The transport is set before Start, because the start-up fetch sends its requests on the
    // worker at once.
    ApplyTransportSettings();
    // The deployment's nick is used only until FinishStartUp replaces it with the document's
    // affiliate id.
    m_search.ItemRecords().conditions.nick = m_deployment.affiliateNick;
    m_startUp.Start();
}

void TForm1::ApplyTransportSettings()
{
    // One transport built from the deployment's CA file serves the configuration loader and every
    // service client, so all requests trust the same authorities.
    const auto transport = std::make_shared<const SharedTransport>(m_deployment.caFile);
    XMLData1.Http().SetReadTimeout(m_deployment.readTimeout);
    XMLData1.Http().SetTransport(transport);
    m_clients.ForEach([this, &transport](auto &client) {
        client.Http().SetReadTimeout(m_deployment.readTimeout);
        client.Http().SetTransport(transport);
    });
}

TForm1::~TForm1()
{
    // This runs before any member is destroyed, so no worker task or completion reaches a part
    // that is already gone.
    m_runs.Close();
    m_topLevelRuns.Close();
}

void TForm1::FormCreate()
{
    m_tree.ShowDesignTimeList();
    // Busy as during a search, which follows the fetch at once.
    m_view.SetCaption(std::string(kSearchingCaption));
    m_view.NavigateBlank();
    m_view.SetControlsEnabled(false);
    // If the start-up fetch has already ended, start-up finishes here; otherwise the kStartUpDone
    // completion finishes it.
    if (m_startUp.FormCreated()) {
        FinishStartUp();
    }
}

void TForm1::FinishStartUp()
{
    // When Finish reports false, the controls stay disabled and the busy caption stays.
    if (!m_startUp.Finish()) {
        return;
    }
    // The choices are applied before the affiliate id is read back, so searches send the
    // document's id rather than the deployment's nick.
    m_choices.ApplyDocumentChoices();
    m_search.ItemRecords().conditions.nick = m_choices.AffiliateId();
    m_tree.SelectWholeCreditRange();
    m_view.SetCaption(m_windowCaption);
    m_view.SetControlsEnabled(true);
    // The first search, in all categories, needs nothing of the categories: they are fetched
    // beside it and replace the design-time list when they arrive.
    TreeView1Change(m_view.FirstNode()); // busy again until the first search ends
    m_tree.StartTopLevelFetch();
    m_view.CentreCategoryName();
}

void TForm1::FormClose()
{
    m_view.NavigateBlank();
    // Nothing that is still on its way reaches the window once it closes.
    m_runs.DropPending();
    m_topLevelRuns.DropPending();
    m_tree.DropTopLevelFetch();
}

void TForm1::Button1Click()
{
    // A new search from the button always begins at page 1.
    m_search.SetPageNo(1);
    StartSearch();
}

void TForm1::StartSearch()
{
    // A search takes over from a command still fetching (whose result is then dropped), never from
    // another search or the start-up fetch.
    if (m_startUp.Running() || !m_commands.SearchMayStart()) {
        return;
    }
    m_commands.TakenOverBySearch();
    m_search.Start();
}

void TForm1::NormalizeRanges()
{
    m_search.NormalizeRanges();
}

void TForm1::OnCompletion(int message, std::uint64_t run)
{
    // Any message not listed here counts as a failed search.
    switch (message) {
    case kStartUpDone:
        if (m_startUp.Fetched()) {
            FinishStartUp();
        }
        break;
    case kLinkFetched:
        m_links.OnLinkFetched();
        break;
    case kChildrenFetched:
        m_tree.OnChildrenFetched();
        break;
    case WM_SEARCH_DONE:
        m_search.WMSearchDone(run);
        break;
    default:
        m_search.WMSearchFailed();
        break;
    }
}

void TForm1::WebBrowser1BeforeNavigate2(const std::string &address, bool &cancel)
{
    const LinkDecision decision = DecideLink(address);
    // Whether the browser goes on depends only on the decision; the command below runs either way.
    cancel = !decision.BrowserGoesOn();
    switch (decision.command) {
    case LinkCommand::Previous:
        // Previous does nothing on page 1. Next stops at the int32 maximum: on page 2147483647 it
        // does nothing, so the page number never overflows.
        if (m_search.PageNo() > 1) {
            m_search.SetPageNo(m_search.PageNo() - 1);
            StartSearch();
        }
        break;
    case LinkCommand::Next:
        if (m_search.PageNo() < std::numeric_limits<std::int32_t>::max()) {
            m_search.SetPageNo(m_search.PageNo() + 1);
            StartSearch();
        }
        break;
    case LinkCommand::Seller:
        // A seller link is ignored during start-up, as are the keyword button and tree expansion;
        // the document's choices are applied only once start-up ends.
        if (!m_startUp.Running()) {
            m_links.OpenShop(decision);
        }
        break;
    case LinkCommand::Blank:
    case LinkCommand::Item:
    case LinkCommand::Ignore:
        break;
    }
}

void TForm1::Button2Click()
{
    if (!m_startUp.Running()) {
        m_links.Button2Click();
    }
}

void TForm1::Label5Click()
{
    m_links.Label5Click();
}

void TForm1::Label5MouseMove()
{
    m_view.SetLinkLabelHighlighted(true);
}

void TForm1::Label5MouseLeave()
{
    m_view.SetLinkLabelHighlighted(false);
}

void TForm1::TreeView1Expanding(TreeNode node)
{
    if (!m_startUp.Running()) {
        m_tree.TreeView1Expanding(node);
    }
}

void TForm1::TreeView1Change(TreeNode node)
{
    // A change is ignored while a run is busy, during start-up, or for a null node.
    if (m_runs.Busy() || m_startUp.Running() || !node) {
        return;
    }
    // The keyword box is cleared, so the search is by the node's category alone.
    m_view.SetKeywordText({});
    m_view.SetCategoryName(m_view.NodeText(node));
    m_search.SetCategoryId(std::to_string(m_view.NodeId(node)));
    m_search.SetPageNo(1);
    StartSearch();
}

} // namespace velmora
