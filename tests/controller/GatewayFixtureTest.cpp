// The main window's logic against the fixture gateway: seller credits matched by nick, shop
// links that must not open for another seller, and links that are no web address.

#include "controller/Form1.h"
#include "controller/SellerLink.h"
#include "tests/support/FakeWindowView.h"
#include "tests/support/FixtureGateway.h"
#include "tests/controller/ShownSellerColumns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class GatewayFixtureTest : public ::testing::Test
{
protected:
    GatewayFixtureTest()
    {
        Deployment deployment;
        deployment.siteRoot = gateway.SiteRoot();
        deployment.configPath = FixtureGateway::ConfigPath();
        deployment.affiliateNick = "velmorapub";
        deployment.chatGroup = "1";
        deployment.webAddress = gateway.SiteRoot();
        deployment.rankImageBase = "http://rank.example/newrank/";
        form = std::make_unique<TForm1>(view, deployment);
    }

    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(view.OffThreadCalls(), 0);
    }

    void ClickSeller(const std::string &nick)
    {
        bool cancel = false;
        form->WebBrowser1BeforeNavigate2(MakeSellerLink(nick), cancel);
        EXPECT_TRUE(cancel);
    }

    FixtureGateway gateway;
    FakeWindowView view;
    std::unique_ptr<TForm1> form;
};

TEST_F(GatewayFixtureTest, SellerCreditsAreMatchedToRowsByNick)
{
    form->FormCreate();
    ASSERT_TRUE(view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }));
    ASSERT_TRUE(view.warnings.empty());

    const auto users = gateway.RequestsOf("taobao.users.get");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].at("nicks"), "a,b,a,c,");

    ASSERT_FALSE(view.pages.empty());
    using Columns = std::vector<SellerColumns>;
    EXPECT_EQ(ShownSellerColumns(view.pages.back()),
              (Columns{{"上海", ""}, // a: level 0 has no badge
                       {"浙江杭州", "http://rank.example/newrank/s_cap_1.gif"},
                       {"上海", ""},
                       {"", ""}})); // c: not in the answer
}

TEST_F(GatewayFixtureTest, AShopLinkOpensOnlyForTheShopItWasAnsweredFor)
{
    ClickSeller("a");
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://shop.example/a"});
    ClickSeller("b"); // answered without shops: a's link must not open for b
    EXPECT_EQ(view.openedUrls.size(), 1u);
    ClickSeller("a");
    EXPECT_EQ(view.openedUrls.size(), 2u);
    ClickSeller("unknown"); // the shop lookup fails
    EXPECT_EQ(view.openedUrls.size(), 2u);
    ClickSeller("d");
    ASSERT_EQ(view.openedUrls.size(), 3u);
    EXPECT_EQ(view.openedUrls.back(), "https://shop.example/d");
    EXPECT_EQ(gateway.RequestsOf("taobao.taobaoke.shops.convert").size(), 4u);
}

TEST_F(GatewayFixtureTest, OnlyWebAddressesAreOpened)
{
    ClickSeller("c");
    EXPECT_TRUE(view.openedUrls.empty());

    view.keyword = "evil";
    form->Button2Click();
    EXPECT_TRUE(view.openedUrls.empty());
    view.keyword = "连衣裙";
    form->Button2Click();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://search.example/s"});
    EXPECT_TRUE(view.warnings.empty());
}

} // namespace
