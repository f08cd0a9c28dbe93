// A search run against every fault the gateway can show it: the item search and the seller
// lookup answer wrongly, too much, too late or not at all.

#include "controller/ResultsPage.h"
#include "sandbox/GatewayError.h"
#include "tests/faults/FaultFixture.h"
#include "tests/faults/FaultKinds.h"
#include "tests/support/CaseNames.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using CaseNames::PrintTo;

enum class SearchOutcome {
    Fails,              // the failure message once; the empty page of the run stays
    SamePage,           // the page the search gives without the fault
    PageWithoutSellers, // the same items, each with an empty location and badge
};

struct SearchFault
{
    std::string name;
    std::function<void(SandboxFaults &)> fault;
    SearchOutcome outcome;
};

// What the process may grow by while it refuses the huge answer: well below the answer itself.
constexpr long kMemoryGrowthLimit = 25'000'000;

// Every fault kind of one method's answers, then the gateway's other error codes.
std::vector<SearchFault> FaultsOf(const std::string &prefix,
                                  const std::string &method,
                                  SearchOutcome onFailure,
                                  std::initializer_list<std::pair<const char *, int>> errorCodes)
{
    std::vector<SearchFault> faults;
    for (const FaultKind &kind : FaultKinds()) {
        const bool fails = kind.effect == FaultEffect::Failure;
        faults.push_back({prefix + kind.name,
                          FaultOf(kind, method),
                          fails ? onFailure : SearchOutcome::SamePage});
    }
    for (const auto &[name, code] : errorCodes) {
        faults.push_back({prefix + "Error" + name,
                          [method, code = code](SandboxFaults &f) { f.errorAnswer[method] = code; },
                          onFailure});
    }
    return faults;
}

std::vector<SearchFault> SearchFaults()
{
    std::vector<SearchFault> faults =
            FaultsOf("Items",
                     kItemSearch,
                     SearchOutcome::Fails,
                     {{"MissingMethod", GatewayCode::kMissingMethod},
                      {"InvalidMethod", GatewayCode::kInvalidMethod},
                      {"InvalidSignature", GatewayCode::kInvalidSignature},
                      {"MissingAppKey", GatewayCode::kMissingAppKey},
                      {"InvalidAppKey", GatewayCode::kInvalidAppKey},
                      {"InvalidTimestamp", GatewayCode::kInvalidTimestamp},
                      {"MissingArguments", GatewayCode::kMissingArguments},
                      {"InvalidArguments", GatewayCode::kInvalidArguments}});
    faults.push_back({"ItemsSlowWithinTheTimeOut",
                      [](SandboxFaults &f) { f.delayBeforeAnswer[kItemSearch] = 1500ms; },
                      SearchOutcome::SamePage});
    const std::vector<SearchFault> users =
            FaultsOf("Users",
                     kUserLookup,
                     SearchOutcome::PageWithoutSellers,
                     {{"InvalidSignature", GatewayCode::kInvalidSignature}});
    faults.insert(faults.end(), users.begin(), users.end());
    return faults;
}

std::vector<ShownBlock> WithoutSellers(std::vector<ShownBlock> blocks)
{
    for (ShownBlock &block : blocks) {
        block.location.clear();
        block.badge.clear();
    }
    return blocks;
}

class SearchFaultTest : public FaultFixture, public testing::WithParamInterface<SearchFault>
{};

// The first search runs without faults and gives the page to compare with; the fault is then
// switched on and the same search runs again from the search button.
TEST_P(SearchFaultTest, TheRunEndsAsPromisedAndGivesTheWindowBack)
{
    StartAndSearch();
    ASSERT_EQ(view.pages.size(), 2u);
    const std::string clean = view.pages[1];
    const auto cleanBlocks = ReadResultsPage(clean);
    ASSERT_TRUE(cleanBlocks);
    ASSERT_EQ(cleanBlocks->size(), 40u);
    for (const ShownBlock &block : *cleanBlocks) {
        ASSERT_FALSE(block.location.empty());
        ASSERT_FALSE(block.badge.empty());
    }

    SandboxFaults faults;
    GetParam().fault(faults);
    SetFaults(faults);
    const std::size_t pagesBefore = view.pages.size();
    const long peakBefore = PeakResidentBytes();
    form->Button1Click();
    EXPECT_FALSE(view.controlsEnabled);
    ASSERT_TRUE(WaitIdle());
    if (kPeakMemoryIsTheProgramsOwn) {
        EXPECT_LT(PeakResidentBytes() - peakBefore, kMemoryGrowthLimit);
    }
    ExpectWindowGivenBack();
    EXPECT_EQ(RequestsOf(kItemSearch).size(), 2u) << "one item request a run, never retried";

    switch (GetParam().outcome) {
    case SearchOutcome::Fails:
        ExpectFailureMessages(1);
        ASSERT_EQ(view.pages.size(), pagesBefore + 1);
        EXPECT_EQ(view.pages.back(), EmptyResultsPage());
        EXPECT_EQ(RequestsOf(kUserLookup).size(), 1u) << "no seller lookup after a failure";
        break;
    case SearchOutcome::SamePage:
        ExpectFailureMessages(0);
        ASSERT_EQ(view.pages.size(), pagesBefore + 2);
        EXPECT_EQ(view.pages.back(), clean);
        break;
    case SearchOutcome::PageWithoutSellers:
        ExpectFailureMessages(0);
        ASSERT_EQ(view.pages.size(), pagesBefore + 2);
        EXPECT_EQ(ReadResultsPage(view.pages.back()), WithoutSellers(*cleanBlocks));
        EXPECT_EQ(RequestsOf(kUserLookup).size(), 2u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Gateway,
                         SearchFaultTest,
                         testing::ValuesIn(SearchFaults()),
                         CaseNames::ByName());

class GatewayFaultTest : public FaultFixture
{};

// Hostile sellers lead the page: their nicks, locations and titles show as text, escaped.
TEST_F(GatewayFaultTest, HostileSellersShowOnlyEscaped)
{
    StartAndSearch();
    ASSERT_EQ(view.pages.size(), 2u);
    const std::string &page = view.pages[1];
    for (const char *raw : {"<script>", "<img src=x", "onerror=alert(1)>"}) {
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    const auto blocks = ReadResultsPage(page);
    ASSERT_TRUE(blocks);
    std::vector<std::string> nicks;
    std::vector<std::string> locations;
    for (const ShownBlock &block : *blocks) {
        nicks.push_back(block.nick);
        locations.push_back(block.location);
    }
    for (const char *escaped : {"&lt;script&gt;alert(1)&lt;/script&gt;",
                                "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
                                "a/b&amp;c?d#e%f"}) {
        EXPECT_NE(std::find(nicks.begin(), nicks.end(), escaped), nicks.end()) << escaped;
    }
    EXPECT_NE(std::find(locations.begin(),
                        locations.end(),
                        "浙江&lt;script&gt;alert(1)&lt;/script&gt;"),
              locations.end());
    EXPECT_NE(std::find(locations.begin(),
                        locations.end(),
                        "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;杭州"),
              locations.end());
}

// The gateway goes away after start-up: the next search fails at once and the link commands
// open nothing.
TEST_F(GatewayFaultTest, AGatewayThatRefusesConnectionsFailsTheSearchOnly)
{
    StartAndSearch();
    const std::string sellerLink = "http://velmora-seller/?nick=%E5%BC%A0%E4%B8%89";
    sandbox.reset();

    form->Button1Click();
    ASSERT_TRUE(WaitIdle());
    ExpectWindowGivenBack();
    ExpectFailureMessages(1);
    EXPECT_EQ(view.pages.back(), EmptyResultsPage());

    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(sellerLink, cancel);
    EXPECT_TRUE(cancel);
    ASSERT_TRUE(WaitIdle());
    view.keyword = "连衣裙";
    form->Button2Click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(view.openedUrls.empty());
    ExpectFailureMessages(1);
}

// The gateway takes the request and answers only after the read time-out, which the deployment
// makes short here: the time-out ends the run, the window is given back and the failure message
// shows once. A run that waited for the answer would show its page instead.
TEST_F(GatewayFaultTest, AStalledGatewayEndsTheRunByTheReadTimeOut)
{
    deployment.readTimeout = 2s;
    StartAndSearch();
    SandboxFaults faults;
    faults.delayBeforeAnswer[kItemSearch] = 10s;
    SetFaults(faults);

    form->Button1Click();
    ASSERT_TRUE(view.PumpUntil([this] { return RequestsOf(kItemSearch).size() == 2; }));
    EXPECT_TRUE(form->IsSearching());
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(view.captions.back(), "正在搜索商品,请稍等......");

    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RequestsOf(kItemSearch).back().status, 0) << "the sandbox has not answered yet";
    ExpectWindowGivenBack();
    ExpectFailureMessages(1);
    EXPECT_EQ(view.pages.back(), EmptyResultsPage());

    // Usable again: the next search runs.
    SetFaults({});
    form->Button1Click();
    ASSERT_TRUE(WaitIdle());
    ExpectFailureMessages(1);
    const auto blocks = ReadResultsPage(view.pages.back());
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->size(), 40u);
}

} // namespace

} // namespace velmora
