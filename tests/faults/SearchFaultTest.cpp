// A search run against every fault the gateway can show it, in every dialect: the item search
// and the seller lookup answer wrongly, too much, too late or not at all.

#include "controller/ResultsPage.h"
#include "sandbox/GatewayError.h"
#include "tests/faults/FaultDialects.h"
#include "tests/faults/FaultFixture.h"
#include "tests/faults/FaultKinds.h"
#include "tests/support/CaseNames.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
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
    const DialectRow *row;
    std::function<void(SandboxFaults &)> fault;
    SearchOutcome outcome;
};

// What the process may grow by while it refuses the huge answer: well below the answer itself.
constexpr long kMemoryGrowthLimit = 25'000'000;

// Every fault kind of one method's answers in that format, then the gateway's other error codes.
void AddFaultsOf(std::vector<SearchFault> &faults,
                 const DialectRow &row,
                 const std::string &prefix,
                 const std::string &method,
                 std::string_view format,
                 SearchOutcome onFailure,
                 std::initializer_list<std::pair<const char *, int>> errorCodes)
{
    for (const FaultKind &kind : FaultKindsFor(row, method, format)) {
        const bool fails = kind.effect == FaultEffect::Failure;
        faults.push_back({InDialect(row, prefix + kind.name),
                          &row,
                          FaultOf(kind, method),
                          fails ? onFailure : SearchOutcome::SamePage});
    }
    for (const auto &[name, code] : errorCodes) {
        faults.push_back({InDialect(row, prefix + "Error" + name),
                          &row,
                          [method, code = code](SandboxFaults &f) { f.errorAnswer[method] = code; },
                          onFailure});
    }
}

// In every dialect: the item search's faults, and the member lookup's where the dialect makes
// one (its answers are XML).
std::vector<SearchFault> SearchFaults()
{
    std::vector<SearchFault> faults;
    for (const DialectRow &row : DialectRows()) {
        AddFaultsOf(faults,
                    row,
                    "Items",
                    row.itemSearch,
                    row.answerFormat,
                    SearchOutcome::Fails,
                    {{"MissingMethod", GatewayCode::kMissingMethod},
                     {"InvalidMethod", GatewayCode::kInvalidMethod},
                     {"InvalidSignature", GatewayCode::kInvalidSignature},
                     {"MissingAppKey", GatewayCode::kMissingAppKey},
                     {"InvalidAppKey", GatewayCode::kInvalidAppKey},
                     {"InvalidTimestamp", GatewayCode::kInvalidTimestamp},
                     {"MissingArguments", GatewayCode::kMissingArguments},
                     {"InvalidArguments", GatewayCode::kInvalidArguments}});
        faults.push_back({InDialect(row, "ItemsSlowWithinTheTimeOut"),
                          &row,
                          [method = row.itemSearch](SandboxFaults &f) {
                              f.delayBeforeAnswer[method] = 1500ms;
                          },
                          SearchOutcome::SamePage});
        if (row.userLookup) {
            AddFaultsOf(faults,
                        row,
                        "Users",
                        *row.userLookup,
                        "xml",
                        SearchOutcome::PageWithoutSellers,
                        {{"InvalidSignature", GatewayCode::kInvalidSignature}});
        }
    }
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
    const DialectRow &row = *GetParam().row;
    StartAndSearch(OptionsIn(row));
    ASSERT_EQ(view.pages.size(), 2u);
    const std::string clean = view.pages[1];
    const auto cleanBlocks = ReadResultsPage(clean);
    ASSERT_TRUE(cleanBlocks);
    ASSERT_EQ(cleanBlocks->size(), 40u);
    ExpectSellerColumns(*cleanBlocks, row);
    ASSERT_FALSE(HasFailure());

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
    EXPECT_EQ(RequestsOf(row.itemSearch).size(), 2u) << "one item request a run, never retried";

    switch (GetParam().outcome) {
    case SearchOutcome::Fails:
        ExpectFailureMessages(1);
        ASSERT_EQ(view.pages.size(), pagesBefore + 1);
        EXPECT_EQ(view.pages.back(), EmptyResultsPage());
        if (row.userLookup) {
            EXPECT_EQ(RequestsOf(*row.userLookup).size(), 1u) << "no seller lookup after a failure";
        }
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
        EXPECT_EQ(RequestsOf(*row.userLookup).size(), 2u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Gateway,
                         SearchFaultTest,
                         testing::ValuesIn(SearchFaults()),
                         CaseNames::ByName());

class GatewayFaultTest : public FaultFixture, public testing::WithParamInterface<DialectRow>
{};

// Hostile sellers lead the page: their nicks, locations and titles show as text, escaped.
TEST_P(GatewayFaultTest, HostileSellersShowOnlyEscaped)
{
    StartAndSearch(OptionsIn(GetParam()));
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
    // The member lookup gives state and city apart, and the page joins them; without it the
    // row's place is one text, whose words the page joins.
    const char *spacedState = GetParam().userLookup
            ? "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;杭州"
            : "&quot;&gt;&lt;imgsrc=xonerror=alert(1)&gt;杭州";
    EXPECT_NE(std::find(locations.begin(), locations.end(), spacedState), locations.end());
}

// The gateway goes away after start-up: the next search fails at once and the link commands
// that call it open nothing; a keyword page without a request opens its address all the same.
TEST_P(GatewayFaultTest, AGatewayThatRefusesConnectionsFailsTheSearchOnly)
{
    const DialectRow &row = GetParam();
    StartAndSearch(OptionsIn(row));
    const std::vector<LinkedSeller> sellers = LinkedSellers(view.pages.back());
    const auto seller = std::find_if(
            sellers.begin(), sellers.end(), [](const LinkedSeller &s) { return s.nick == "张三"; });
    ASSERT_NE(seller, sellers.end());
    const std::string sellerLink = MakeSellerLink(seller->nick, seller->sellerId);
    const std::string keywordPage =
            sandbox->SearchPage() + "?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&pid=" + sandbox->PublisherId();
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
    if (row.keywordLink) {
        EXPECT_TRUE(view.openedUrls.empty());
    } else {
        EXPECT_EQ(view.openedUrls, std::vector<std::string>{keywordPage});
    }
    ExpectFailureMessages(1);
}

// The gateway takes the request and answers only after the read time-out, which the deployment
// makes short here: the time-out ends the run, the window is given back and the failure message
// shows once. A run that waited for the answer would show its page instead.
TEST_P(GatewayFaultTest, AStalledGatewayEndsTheRunByTheReadTimeOut)
{
    const std::string &itemSearch = GetParam().itemSearch;
    deployment.readTimeout = 2s;
    StartAndSearch(OptionsIn(GetParam()));
    SandboxFaults faults;
    faults.delayBeforeAnswer[itemSearch] = 10s;
    SetFaults(faults);

    form->Button1Click();
    ASSERT_TRUE(view.PumpUntil([&] { return RequestsOf(itemSearch).size() == 2; }));
    EXPECT_TRUE(form->IsSearching());
    EXPECT_FALSE(view.controlsEnabled);
    EXPECT_EQ(view.captions.back(), "正在搜索商品,请稍等......");

    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RequestsOf(itemSearch).back().status, 0) << "the sandbox has not answered yet";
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

INSTANTIATE_TEST_SUITE_P(Dialects,
                         GatewayFaultTest,
                         testing::ValuesIn(DialectRows()),
                         DialectCaseName);

} // namespace

} // namespace velmora
