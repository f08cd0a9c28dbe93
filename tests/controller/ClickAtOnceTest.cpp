// A shopper's click that comes the moment the window is given back after a search, on a machine
// so busy that the worker is held up between handing over its completion and its last step.

#include "controller/Form1.h"
#include "harness/FakeWindowView.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace velmora {

namespace {

using CaseNames::PrintTo;

constexpr std::chrono::milliseconds kHeldUp{300};

// Holds the worker up right after each completion it posts, as a busy machine may.
class HeldUpWorkerView : public FakeWindowView
{
public:
    void PostToMainThread(std::function<void()> task) override
    {
        FakeWindowView::PostToMainThread(std::move(task));
        std::this_thread::sleep_for(kHeldUp);
    }
};

struct ClickCase
{
    const char *name;
    std::function<void(TForm1 &, FakeWindowView &)> click;
    std::string pageNo; // of the search the click starts
};

class ClickAtOnceTest : public testing::TestWithParam<ClickCase>
{};

TEST_P(ClickAtOnceTest, StartsTheNextSearch)
{
    SandboxOptions options;
    options.logRequests = false;
    SandboxServer sandbox(options);
    Deployment deployment;
    deployment.siteRoot = sandbox.SiteRoot();
    deployment.configPath = sandbox.ConfigPath();
    deployment.affiliateNick = "velmorapub";
    deployment.rankImageBase = sandbox.RankImageBase();
    HeldUpWorkerView view;
    TForm1 form(view, deployment);
    form.FormCreate();
    // The start-up search's page, with the window given back.
    ASSERT_TRUE(view.PumpUntil([&] { return view.controlsEnabled && view.pages.size() == 2; }));

    GetParam().click(form, view);
    EXPECT_FALSE(view.controlsEnabled) << "the click started no search";
    ASSERT_TRUE(view.PumpUntil([&] { return !form.IsSearching() && view.controlsEnabled; }));
    std::vector<RecordedRequest> searches;
    for (RecordedRequest &request : sandbox.Requests()) {
        if (request.method == "taobao.taobaoke.items.get") {
            searches.push_back(std::move(request));
        }
    }
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches.back().params["page_no"], GetParam().pageNo);
    EXPECT_EQ(view.pages.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
        Clicks,
        ClickAtOnceTest,
        testing::Values(ClickCase{"SearchButton",
                                  [](TForm1 &form, FakeWindowView &) { form.Button1Click(); },
                                  "1"},
                        ClickCase{"NextPageLink",
                                  [](TForm1 &form, FakeWindowView &) {
                                      bool cancel = false;
                                      form.WebBrowser1BeforeNavigate2("http://next/", cancel);
                                  },
                                  "2"},
                        ClickCase{"CategoryNode",
                                  [](TForm1 &form, FakeWindowView &view) {
                                      form.TreeView1Change(view.TopNodes().at(1));
                                  },
                                  "1"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora
