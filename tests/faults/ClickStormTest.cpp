// Page links clicked at every moment of a run: while its item search waits at the gateway, after
// its completion was posted but before the window took it, and after the window was given back.
// "下一页" turns the page whenever it is clicked, "上一页" only above page 1; at most one run is
// in flight at a time, every run searches the page the counter held when it started, and a
// completion that a newer run overtook changes nothing. The gateway holds each item search until
// the test lets it through, so every moment comes exactly when the test says. The storm blows in
// every dialect, the sandbox answering behind the gate.

#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "harness/FakeWindowView.h"
#include "tests/faults/GatedSandbox.h"
#include "tests/faults/PageMarkup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velmora {

namespace {

// A fake window that counts the runs started (each shows the empty page first) and the item
// searches of earlier runs still unanswered at those moments.
class StormWindowView : public FakeWindowView
{
public:
    explicit StormWindowView(const GatedSandbox &gateway)
        : m_gateway(gateway)
    {}

    void ShowPage(const std::string &html) override
    {
        FakeWindowView::ShowPage(html);
        if (html == EmptyResultsPage()) {
            ++runsStarted;
            overlapping += m_gateway.HeldRequests().size() - m_gateway.HeldAnswers();
        }
    }

    int runsStarted = 0;
    std::size_t overlapping = 0;

private:
    const GatedSandbox &m_gateway;
};

class ClickStormTest : public testing::TestWithParam<DialectRow>
{
protected:
    ClickStormTest() { form = std::make_unique<TForm1>(view, gateway.DeploymentHere()); }

    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(view.OffThreadCalls(), 0);
        for (const std::string &page : view.pages) {
            EXPECT_TRUE(HasOnlyTemplateMarkup(page));
        }
    }

    // Clicks a page link and turns the page counter the way the window's logic should.
    void Click(bool next)
    {
        if (next) {
            ++counter;
        } else if (counter > 1) {
            --counter;
        }
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(next ? "http://next/" : "http://back/", cancel);
        EXPECT_TRUE(cancel);
    }

    bool RandomNext() { return random() % 3 != 0; }

    GatedSandbox gateway{GetParam(), GetParam().itemSearch};
    LoopbackServer &gate = gateway.Gate();
    StormWindowView view{gateway};
    std::unique_ptr<TForm1> form;
    std::mt19937 random{20260613};
    int counter = 1;
};

TEST_P(ClickStormTest, PageLinksAtEveryMomentOfARunFollowTheRules)
{
    form->FormCreate();
    // The first run starts once the start-up fetch's completion is taken; the top-level
    // categories come beside it, and the window's logic is busy until their tree is shown (the
    // fetched nodes, unlike the design-time ones, hold a child to load on expansion).
    ASSERT_TRUE(view.PumpUntil([this] {
        const std::vector<TreeNode> top = view.TopNodes();
        return gate.Held() == 1 && std::ranges::any_of(top, [this](TreeNode node) {
                   return !view.Children(node).empty();
               });
    }));
    std::vector<std::string> expectedPages{"1"}; // the counter at the start of every run
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(gate.WaitHeld(1));
        for (int clicks = static_cast<int>(random() % 4); clicks > 0; --clicks) {
            Click(RandomNext());
        }
        EXPECT_EQ(view.runsStarted, round + 1) << "a click started a run while one was active";

        gate.ReleaseOne();
        ASSERT_TRUE(
                view.WaitUntil([this] { return !form->IsSearching() && view.PendingTasks() > 0; }));
        const bool takeCompletion = round % 2 == 0;
        if (takeCompletion) {
            view.PumpPending();
            EXPECT_TRUE(view.controlsEnabled);
            EXPECT_NE(view.pages.back(), EmptyResultsPage());
        }

        // The next run starts with the first click that turns the page.
        for (int before = counter; counter == before;) {
            Click(RandomNext());
            EXPECT_EQ(view.runsStarted, counter == before ? round + 1 : round + 2);
        }
        expectedPages.push_back(std::to_string(counter));
        if (!takeCompletion) {
            view.PumpPending(); // the overtaken run's completion
            EXPECT_FALSE(view.controlsEnabled);
            EXPECT_EQ(view.captions.back(), "正在搜索商品,请稍等......");
            EXPECT_EQ(view.pages.back(), EmptyResultsPage());
        }
    }
    gate.OpenGate();
    ASSERT_TRUE(view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }));

    std::vector<std::string> requestedPages;
    for (const auto &params : gateway.HeldRequests()) {
        requestedPages.push_back(params.at("page_no"));
    }
    EXPECT_EQ(requestedPages, expectedPages);
    EXPECT_EQ(view.overlapping, 0u) << "a run started while another's item search was unanswered";
    EXPECT_EQ(view.captions.back(), form->WindowCaption());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_NE(view.pages.back(), EmptyResultsPage()) << "the last run's page is shown";
}

INSTANTIATE_TEST_SUITE_P(Dialects,
                         ClickStormTest,
                         testing::ValuesIn(DialectRows()),
                         DialectCaseName);

} // namespace

} // namespace velmora
