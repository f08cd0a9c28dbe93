// The calls the window makes on the main thread against every fault, in every dialect: a
// category expansion, a seller link (the shop lookup where the dialect makes one, then the shop
// link) and the keyword link where the dialect asks the gateway for it. A failure shows nothing
// and changes nothing; the window never hangs and never shows a message of its own for them.

#include "controller/SellerLink.h"
#include "tests/faults/FaultDialects.h"
#include "tests/faults/FaultFixture.h"
#include "tests/faults/FaultKinds.h"
#include "tests/support/CaseNames.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

enum class Command {
    Expand,      // expands a fetched top-level category
    SellerLink,  // follows the seller link of a hostile seller
    KeywordLink, // "淘宝搜索" with a keyword
};

struct OnDemandFault
{
    std::string name;
    const DialectRow *row;
    Command command;
    std::function<void(SandboxFaults &)> fault;
    bool succeeds; // the command does what it does without the fault
};

std::vector<OnDemandFault> Cases()
{
    struct Target
    {
        const char *name;
        Command command;
        std::optional<std::string> method; // none: the dialect makes no such call
        std::string format;
    };

    std::vector<OnDemandFault> cases;
    for (const DialectRow &row : DialectRows()) {
        const FaultDialect &dialect = FaultDialectOf(row);
        for (const Target &target :
             {Target{"Expand", Command::Expand, kCategories, "xml"},
              Target{"ShopLookup", Command::SellerLink, row.shopLookup, "xml"},
              Target{"ShopLink", Command::SellerLink, row.shopLink, dialect.shopLinkFormat},
              Target{"KeywordLink", Command::KeywordLink, row.keywordLink, "xml"}}) {
            if (!target.method) {
                continue;
            }
            for (const FaultKind &kind : FaultKindsFor(row, *target.method, target.format)) {
                cases.push_back({InDialect(row, target.name + kind.name),
                                 &row,
                                 target.command,
                                 FaultOf(kind, *target.method),
                                 kind.effect != FaultEffect::Failure});
            }
        }
    }
    return cases;
}

// A top-level category with more sub-categories than a node shows (60).
constexpr std::int64_t kCrowdedCategory = 21;
constexpr const char *kHostileNick = "\"><img src=x onerror=alert(1)>";

class OnDemandFaultTest : public FaultFixture, public testing::WithParamInterface<OnDemandFault>
{
protected:
    // A link command opens the sandbox's page it was answered, or nothing when it failed.
    void ExpectOpenedOnlyOnSuccess() const
    {
        if (GetParam().succeeds) {
            ASSERT_EQ(view.openedUrls.size(), 1u);
            EXPECT_TRUE(view.openedUrls[0].starts_with(sandbox->SiteRoot()));
        } else {
            EXPECT_TRUE(view.openedUrls.empty());
        }
    }
};

TEST_P(OnDemandFaultTest, AFailureShowsNothingAndChangesNothing)
{
    const DialectRow &row = *GetParam().row;
    StartAndSearch(OptionsIn(row));
    const std::size_t pages = view.pages.size();
    const TreeNode node = TopNodeWithId(kCrowdedCategory);
    ASSERT_TRUE(node);
    SandboxFaults faults;
    GetParam().fault(faults);
    SetFaults(faults);

    switch (GetParam().command) {
    case Command::Expand: {
        form->TreeView1Expanding(node);
        ASSERT_TRUE(WaitIdle());
        const std::size_t shown = view.Children(node).size();
        if (GetParam().succeeds) {
            EXPECT_EQ(shown, 60u);
        } else {
            EXPECT_EQ(shown, 0u) << "a failed load leaves the node without children";
        }
        form->TreeView1Expanding(node);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(RequestsOf(kCategories).size(), 2u) << "start-up and one expansion";
        break;
    }
    case Command::SellerLink: {
        // The link as the page shows it: with the seller's id where the rows carry one.
        const std::vector<LinkedSeller> sellers = LinkedSellers(view.pages.back());
        const auto seller = std::find_if(sellers.begin(), sellers.end(), [](const LinkedSeller &s) {
            return s.nick == kHostileNick;
        });
        ASSERT_NE(seller, sellers.end());
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(seller->nick, seller->sellerId), cancel);
        EXPECT_TRUE(cancel);
        ASSERT_TRUE(WaitIdle());
        // The first call on the link's way carries the seller as the link named it.
        const std::optional<std::string> &shopLookup = row.shopLookup;
        const std::vector<RecordedRequest> first = RequestsOf(shopLookup.value_or(row.shopLink));
        ASSERT_EQ(first.size(), 1u);
        if (shopLookup) {
            EXPECT_EQ(first[0].params.at("nick"), kHostileNick);
        } else {
            ASSERT_FALSE(seller->sellerId.empty());
            EXPECT_EQ(first[0].params.at(row.shopLinkInput), seller->sellerId);
        }
        ExpectOpenedOnlyOnSuccess();
        break;
    }
    case Command::KeywordLink:
        view.keyword = "<script>连衣裙";
        form->Button2Click();
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(RequestsOf(*row.keywordLink).size(), 1u);
        ExpectOpenedOnlyOnSuccess();
        break;
    }
    ExpectWindowGivenBack();
    ExpectFailureMessages(0);
    EXPECT_EQ(view.pages.size(), pages) << "the page stays";
    for (const std::string &url : view.openedUrls) {
        EXPECT_TRUE(url.starts_with("http://") || url.starts_with("https://")) << url;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands,
                         OnDemandFaultTest,
                         testing::ValuesIn(Cases()),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
