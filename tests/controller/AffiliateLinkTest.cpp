// The shop and keyword links against a small gateway of the test's own, which gives answers the
// sandbox does not: a shop-link answer without shops, and links that are no web address.

#include "controller/Form1.h"
#include "controller/SellerLink.h"
#include "tests/controller/FakeWindowView.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shops by nick: the shop id, and the link answered for it (none: an answer without shops).
struct FixtureShop
{
    // The shop id that the lookup answers for this nick; the converter matches it against its sids
    // parameter.
    std::string sid;
    // The click link that the converter answers for this shop id; an empty link makes the
    // converter answer with an empty shop list.
    std::string link;
};

// Nicks "a" and "d" get web links, "b" gets an answer without shops, and "c" gets a link that is
// not a web address; any nick not listed here makes the lookup answer an error.
const std::map<std::string, FixtureShop> kShops{
        {"a", {"1", "http://shop.example/a"}},
        {"b", {"2", ""}},
        {"c", {"3", "javascript:alert(1)"}},
        {"d", {"4", "https://shop.example/d"}},
};

// Runs a loopback HTTP server for one test: the constructor starts it on its own thread and the
// destructor stops and joins it. /config.xml routes every section to /router/rest, which answers
// according to the method parameter.
class FixtureGateway
{
public:
    // Routes are registered before binding, and the server then accepts on a second thread. The
    // loop polls each millisecond until the server runs, so requests come only once it is up;
    // after ten seconds it stops waiting and says nothing.
    FixtureGateway()
    {
        // Captures this because the document embeds the bound port through SiteRoot.
        m_server.Get("/config.xml", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(ConfigDocument(), "text/xml");
        });
        m_server.Get("/router/rest",
                     [](const httplib::Request &request, httplib::Response &response) {
                         response.set_content(Answer(request), "text/xml");
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // stop ends listen_after_bind, which lets join return; joining before stopping would wait
    // forever.
    ~FixtureGateway()
    {
        m_server.stop();
        m_thread.join();
    }

    // Ends with a slash, so ConfigDocument appends router/rest and the fixture appends newrank/
    // directly.
    std::string SiteRoot() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    std::string ConfigDocument() const
    {
        std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><api>"
                               "<app_key>12009127</app_key><app_sec>secret</app_sec></api>";
        for (const char *section : {"TaobaokeItem",
                                    "TaobaoUsers",
                                    "TaobaoCats",
                                    "TaobaoShop",
                                    "TaobaokeShop",
                                    "TaobaokeListurl"}) {
            document += std::string("<") + section + "><name><http>" + SiteRoot()
                    + "router/rest</http></name></" + section + ">";
        }
        return document + "</config>";
    }

    // Static and reads only the request and kShops, so its route needs no capture; three methods
    // get answers and any other method gets the error answer.
    static std::string Answer(const httplib::Request &request)
    {
        const std::string method = request.get_param_value("method");
        if (method == "taobao.shop.get") {
            // A nick outside kShops gives the error answer that the "unknown" click relies on.
            const auto shop = kShops.find(request.get_param_value("nick"));
            if (shop == kShops.end()) {
                return "<error_response><code>560</code></error_response>";
            }
            return "<shop_get_response><shop><sid>" + shop->second.sid
                    + "</sid></shop></shop_get_response>";
        }
        if (method == "taobao.taobaoke.shops.convert") {
            // Finds the shop whose id equals sids and that has a link: sids "2" matches "b", but
            // its empty link falls through to the empty list below.
            for (const auto &[nick, shop] : kShops) {
                if (shop.sid == request.get_param_value("sids") && !shop.link.empty()) {
                    return "<r><taobaoke_shops><taobaoke_shop><user_id>" + shop.sid
                            + "</user_id><click_url>" + shop.link
                            + "</click_url></taobaoke_shop></taobaoke_shops></r>";
                }
            }
            return "<r><taobaoke_shops/></r>";
        }
        if (method == "taobao.taobaoke.listurl.get") {
            // Keyword "evil" gets a file: link and any other keyword gets an http one, so the test
            // can check that only web links open.
            const std::string q = request.get_param_value("q");
            const std::string link = q == "evil" ? "file:///etc/passwd" : "http://search.example/s";
            return "<r><taobaoke_item><keyword_click_url>" + link
                    + "</keyword_click_url></taobaoke_item></r>";
        }
        return "<error_response><code>22</code></error_response>";
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Members are built in declared order, so the gateway is running before the constructor asks for
// its address; they are destroyed in reverse, so the form goes first, then the view, then the
// gateway.
class AffiliateLinkTest : public ::testing::Test
{
protected:
    // The site root and the web address both point at the gateway, which serves /config.xml, the
    // path named here.
    AffiliateLinkTest()
    {
        Deployment deployment;
        deployment.siteRoot = gateway.SiteRoot();
        deployment.configPath = "config.xml";
        deployment.affiliateNick = "velmorapub";
        deployment.chatGroup = "1";
        deployment.webAddress = gateway.SiteRoot();
        deployment.rankImageBase = gateway.SiteRoot() + "newrank/";
        form = std::make_unique<TForm1>(view, deployment);
    }

    // The browser's own navigation must be cancelled for every seller link, whether or not a shop
    // page opens; whatever does open is recorded in view.openedUrls.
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

// Each click asks again: a link opens only for the shop whose id it came back with, and a failed
// lookup opens nothing.
TEST_F(AffiliateLinkTest, AShopLinkOpensOnlyForTheShopItWasAnsweredFor)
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
}

// Neither the shop's script link nor the keyword's file link opens, and the last check covers the
// whole test: refusing them raised no warning.
TEST_F(AffiliateLinkTest, OnlyWebAddressesAreOpened)
{
    ClickSeller("c");
    EXPECT_TRUE(view.openedUrls.empty());

    // Button2Click reads its keyword from the view.
    view.keyword = "evil";
    form->Button2Click();
    EXPECT_TRUE(view.openedUrls.empty());
    view.keyword = "连衣裙";
    form->Button2Click();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"http://search.example/s"});
    EXPECT_TRUE(view.warnings.empty());
}

} // namespace
