// Page links clicked faster than the searches run: "下一页" turns the page even while a run is
// active, "上一页" only above page 1, at most one run is in flight at a time, and every run
// searches the page the counter held when it started.

#include "controller/ResultsPage.h"
#include "tests/faults/FaultFixture.h"

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A fake window that notes, each time a run starts (its empty page is shown), the page number
// the test expects and whether a gateway request of an earlier run is still unanswered.
class StormWindowView : public FakeWindowView
{
public:
    void ShowPage(const std::string &html) override
    {
        FakeWindowView::ShowPage(html);
        if (html != EmptyResultsPage()) {
            return;
        }
        runPages.push_back(expectedPage);
        for (const RecordedRequest &request : sandbox->Requests()) {
            overlapping += request.path == "/router/rest" && request.status == 0 ? 1 : 0;
        }
    }

    const SandboxServer *sandbox = nullptr;
    int expectedPage = 1;
    std::vector<int> runPages; // the expected page of every run, in order of start
    int overlapping = 0;       // unanswered gateway requests seen when a run started
};

class ClickStormTest : public FaultFixture
{
protected:
    // A member, so that it outlives the window's logic, which TearDown ends.
    StormWindowView storm;
};

TEST_F(ClickStormTest, PageLinksDuringRunsFollowTheRulesAndOneRunAtATime)
{
    StartSandbox({});
    SandboxFaults faults;
    faults.addedLatency = 60ms; // each run takes two requests: about 120 ms
    SetFaults(faults);

    storm.sandbox = sandbox.get();
    form = std::make_unique<TForm1>(storm, deployment);
    form->FormCreate();

    std::mt19937 random(20260613);
    int clicks = 0;
    int clicksWhileRunning = 0;
    for (int i = 0; i < 300; ++i) {
        const bool next = random() % 3 != 0;
        if (next) {
            ++storm.expectedPage;
        } else if (storm.expectedPage > 1) {
            --storm.expectedPage;
        }
        clicksWhileRunning += form->IsSearching() ? 1 : 0;
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(next ? "http://next/" : "http://back/", cancel);
        EXPECT_TRUE(cancel);
        ++clicks;
        // Now and then the main thread gets to run the posted completions between clicks.
        if (random() % 4 == 0) {
            storm.PumpUntil([] { return false; }, std::chrono::milliseconds(random() % 30));
        }
    }
    ASSERT_TRUE(storm.PumpUntil([this] { return !form->IsSearching() && storm.controlsEnabled; }));
    // A posted completion of a run that a later one overtook must not change anything.
    storm.PumpUntil([] { return false; }, 100ms);

    EXPECT_GT(clicksWhileRunning, clicks / 2) << "the storm hit running searches";
    EXPECT_GT(storm.runPages.size(), 3u) << "some clicks came between runs";
    EXPECT_EQ(storm.overlapping, 0) << "a run started while another was in flight";

    // Every run searched the page the counter held when it started (the first run: page 1).
    std::vector<std::string> requested;
    for (const RecordedRequest &request : RequestsOf(kItemSearch)) {
        requested.push_back(request.params.at("page_no"));
    }
    std::vector<std::string> expected;
    for (const int page : storm.runPages) {
        expected.push_back(std::to_string(page));
    }
    EXPECT_EQ(requested, expected);

    EXPECT_TRUE(storm.controlsEnabled);
    EXPECT_EQ(storm.captions.back(), form->WindowCaption());
    EXPECT_TRUE(storm.warnings.empty());
    EXPECT_TRUE(HasOnlyTemplateMarkup(storm.pages.back()));
    EXPECT_NE(storm.pages.back(), EmptyResultsPage()) << "the last run's page is shown";
    for (const std::string &page : storm.pages) {
        EXPECT_TRUE(HasOnlyTemplateMarkup(page));
    }

    // The counter kept every click: the next page is the one after all of them.
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2("http://next/", cancel);
    ASSERT_TRUE(storm.PumpUntil([this] { return !form->IsSearching() && storm.controlsEnabled; }));
    EXPECT_EQ(RequestsOf(kItemSearch).back().params.at("page_no"),
              std::to_string(storm.expectedPage + 1));
    form.reset();
    EXPECT_EQ(storm.OffThreadCalls(), 0);
}

} // namespace
