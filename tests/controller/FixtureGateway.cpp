#include "tests/controller/FixtureGateway.h"

#include <chrono>

namespace {

// Matched two ways: by nick for the shop lookup, by sid for the link converter; nicks outside this
// table get the error answer from the shop lookup.
const std::map<std::string, FixtureGateway::Shop> kShops{
        {"a", {"1", "http://shop.example/a"}},
        {"b", {"2", ""}},
        {"c", {"3", "javascript:alert(1)"}},
        {"d", {"4", "https://shop.example/d"}},
};

// Every field derives from the iid: iid "3" gives title "item 3", price "3.00", and picture and
// click addresses ending in 3.
std::string Item(const std::string &iid, const std::string &nick)
{
    return "<taobaoke_item><iid>" + iid + "</iid><title>item " + iid + "</title><nick>" + nick
            + "</nick><pic_url>http://pic.example/" + iid + "</pic_url><price>" + iid
            + ".00</price><click_url>http://click.example/" + iid + "</click_url></taobaoke_item>";
}

// The creation time is fixed for every member; level is sent as text, so "0" is passed on as
// written.
std::string Member(const std::string &nick,
                   const std::string &state,
                   const std::string &city,
                   const std::string &level)
{
    return "<user><nick>" + nick + "</nick><created>2009-01-01 00:00:00</created><location><city>"
            + city + "</city><state>" + state + "</state></location><seller_credit><level>" + level
            + "</level></seller_credit></user>";
}

// Items of sellers a, b, a, c; the seller lookup answers b, an unasked member, then a, and
// nothing for c.
std::string ItemsAnswer()
{
    // The total of 4 matches the four items that follow.
    return "<taobaoke_items_get_response><total_results>4</total_results><taobaoke_items>"
            + Item("1", "a") + Item("2", "b") + Item("3", "a") + Item("4", "c")
            + "</taobaoke_items></taobaoke_items_get_response>";
}

std::string UsersAnswer()
{
    // Seller b has a different state and city; x and a have the same value in both.
    return "<users_get_response><users>" + Member("b", "浙江", "杭州", "11")
            + Member("x", "北京", "北京", "1") + Member("a", "上海", "上海", "0")
            + "</users></users_get_response>";
}

// sids must equal one shop's sid exactly, so several ids in one parameter match nothing; "1"
// answers a's link, while "2" matches b, whose empty link skips it and ends in the empty answer.
std::string ShopLinkAnswer(const std::string &sids)
{
    for (const auto &[nick, shop] : kShops) {
        if (shop.sid == sids && !shop.link.empty()) {
            return "<r><taobaoke_shops><taobaoke_shop><user_id>" + shop.sid
                    + "</user_id><click_url>" + shop.link
                    + "</click_url></taobaoke_shop></taobaoke_shops></r>";
        }
    }
    return "<r><taobaoke_shops/></r>";
}

} // namespace

FixtureGateway::FixtureGateway()
{
    // The handler reads SiteRoot, and so m_port; m_port is set before listening starts, so it is
    // set before any request can arrive.
    m_server.Get("/" + ConfigPath(), [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(ConfigDocument(), "text/xml");
    });
    m_server.Get("/router/rest",
                 [this](const httplib::Request &request, httplib::Response &response) {
                     // Flattens the multimap; for a name given twice, the value iterated last is
                     // kept.
                     std::map<std::string, std::string> params;
                     for (const auto &[name, value] : request.params) {
                         params[name] = value;
                     }
                     const std::string method = request.get_param_value("method");
                     {
                         // The lock covers only the append; the answer is built outside it.
                         const std::lock_guard lock(m_mutex);
                         m_requests.emplace_back(method, params);
                     }
                     response.set_content(Answer(method, params), "text/xml");
                 });
    // The port picked here goes into every address of the configuration document through SiteRoot.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // After ten seconds the constructor returns even if the server never reports running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FixtureGateway::~FixtureGateway()
{
    // stop makes listen_after_bind return; without it the join would block.
    m_server.stop();
    m_thread.join();
}

std::string FixtureGateway::SiteRoot() const
{
    // Ends in a slash, which ConfigDocument relies on when it appends "router/rest".
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::map<std::string, std::string>>
FixtureGateway::RequestsOf(const std::string &method) const
{
    // Same mutex as the handler; the copies come back in the order the requests arrived, and a
    // method never called gives an empty vector.
    const std::lock_guard lock(m_mutex);
    std::vector<std::map<std::string, std::string>> found;
    for (const auto &[name, params] : m_requests) {
        if (name == method) {
            found.push_back(params);
        }
    }
    return found;
}

std::string FixtureGateway::ConfigDocument() const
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

std::string FixtureGateway::Answer(const std::string &method,
                                   const std::map<std::string, std::string> &params)
{
    // A missing parameter reads as an empty string, which matches no nick in kShops.
    const auto param = [&](const std::string &name) {
        const auto found = params.find(name);
        return found == params.end() ? std::string() : found->second;
    };
    if (method == "taobao.taobaoke.items.get") {
        return ItemsAnswer();
    }
    if (method == "taobao.users.get") {
        return UsersAnswer();
    }
    if (method == "taobao.shop.get") {
        // An unknown nick falls through the later checks to the error answer.
        const auto shop = kShops.find(param("nick"));
        if (shop != kShops.end()) {
            return "<shop_get_response><shop><sid>" + shop->second.sid
                    + "</sid></shop></shop_get_response>";
        }
    }
    if (method == "taobao.taobaoke.shops.convert") {
        return ShopLinkAnswer(param("sids"));
    }
    if (method == "taobao.taobaoke.listurl.get") {
        // Only the exact keyword "evil" gets the link that is no web address.
        const std::string link =
                param("q") == "evil" ? "file:///etc/passwd" : "http://search.example/s";
        return "<r><taobaoke_item><keyword_click_url>" + link
                + "</keyword_click_url></taobaoke_item></r>";
    }
    // Reached by unknown methods and by the shop lookup of an unknown nick.
    return "<error_response><code>22</code></error_response>";
}
