/*
 * Serves a fake gateway over loopback: one route answers the configuration document and another
 * answers each gateway method with fixed XML built by the helpers below, recording every request
 * on the way. The object and its two route lambdas share one State through a shared_ptr, guarded
 * by its single mutex. Tests read the records through RequestsOf and AnswersOf, and steer timing
 * with HoldAnswersOf and DelayAnswersOf. A gateway request is recorded before it waits and is
 * marked answered only after its content is set, so a held request shows in RequestsOf but not yet
 * in AnswersOf.
 */
#include "tests/support/FixtureGateway.h"

#include "common/CompilerWarnings.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace velmora {

namespace {

using Params = std::map<std::string, std::string>;

// Shops by nick: the shop id and the link answered for it (empty: an answer without shops).
struct Shop
{
    std::string sid;
    std::string link;
};

// Keyed by nick for taobao.shop.get and searched by sid in ShopLinkAnswer; the empty link of "b"
// makes sid 2 answer a list without shops.
const std::map<std::string, Shop> kShops{
        {"a", {"1", "http://shop.example/a"}},
        {"b", {"2", ""}},
        {"c", {"3", "javascript:alert(1)"}},
        {"d", {"4", "https://shop.example/d"}},
};

std::string Item(const std::string &iid, const std::string &nick)
{
    return "<taobaoke_item><iid>" + iid + "</iid><title>item " + iid + "</title><nick>" + nick
            + "</nick><pic_url>http://pic.example/" + iid + "</pic_url><price>" + iid
            + ".00</price><click_url>http://click.example/" + iid + "</click_url></taobaoke_item>";
}

std::string Member(const std::string &nick,
                   const std::string &state,
                   const std::string &city,
                   const std::string &level)
{
    // Takes state before city but writes city first, as the users answer nests them; the created
    // time is the same for every member.
    return "<user><nick>" + nick + "</nick><created>2009-01-01 00:00:00</created><location><city>"
            + city + "</city><state>" + state + "</state></location><seller_credit><level>" + level
            + "</level></seller_credit></user>";
}

// Items of sellers a, b, a, c; the seller lookup answers b, an unasked member, then a, and
// nothing for c.
std::string ItemsAnswer()
{
    // total_results matches the four items appended here.
    return "<taobaoke_items_get_response><total_results>4</total_results><taobaoke_items>"
            + Item("1", "a") + Item("2", "b") + Item("3", "a") + Item("4", "c")
            + "</taobaoke_items></taobaoke_items_get_response>";
}

std::string UsersAnswer()
{
    return "<users_get_response><users>" + Member("b", "浙江", "杭州", "11")
            + Member("x", "北京", "北京", "1") + Member("a", "上海", "上海", "0")
            + "</users></users_get_response>";
}

// The sids value must equal one shop id as a whole: "1" finds shop a, while "1,3" or "2" falls
// through to the empty shop list.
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

// Two top-level categories; a node below them has none.
std::string CategoriesAnswer(const std::string &parentCid)
{
    // A missing parent_cid reads as empty and so also gets the empty category list.
    if (parentCid != "0") {
        return "<itemcats_get_response><item_cats/></itemcats_get_response>";
    }
    return "<itemcats_get_response><item_cats><item_cat><cid>16</cid><name>女装/女士精品</name>"
           "</item_cat><item_cat><cid>1512</cid><name>手机</name></item_cat></item_cats>"
           "</itemcats_get_response>";
}

std::string GatewayAnswer(const std::string &method, const Params &params)
{
    // An absent parameter reads as an empty string, so lookups below never need their own check.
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
    if (method == "taobao.itemcats.get") {
        return CategoriesAnswer(param("parent_cid"));
    }
    // A nick not in kShops falls through every later test to the error answer.
    if (method == "taobao.shop.get") {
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
        const std::string link =
                param("q") == "evil" ? "file:///etc/passwd" : "http://search.example/s";
        return "<r><taobaoke_item><keyword_click_url>" + link
                + "</keyword_click_url></taobaoke_item></r>";
    }
    // Reached by any unknown method and by taobao.shop.get for an unknown nick.
    return "<error_response><code>22</code></error_response>";
}

std::string ConfigDocument(const std::string &siteRoot)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><api>"
                           "<app_key>12009127</app_key><app_sec>secret</app_sec></api>";
    for (const char *section : {"TaobaokeItem",
                                "TaobaoUsers",
                                "TaobaoCats",
                                "TaobaoShop",
                                "TaobaokeShop",
                                "TaobaokeListurl"}) {
        document += std::string("<") + section + "><name><http>" + siteRoot
                + "router/rest</http></name></" + section + ">";
    }
    return document + "</config>";
}

} // namespace

struct FixtureGateway::State
{
    std::string siteRoot;
    // Mutable so that the const Await and the const readers can lock it.
    mutable std::mutex mutex;

    struct Request
    {
        std::string method;
        Params params;
        bool answered = false;
    };

    std::vector<Request> requests;
    std::set<std::string> held;
    std::map<std::string, std::chrono::milliseconds> delays;

    // Holds or delays the answer as the test asked; false when the server stops meanwhile.
    bool Await(LoopbackServer &server, const std::string &method) const
    {
        // Reads the hold and delay under the lock and releases it before waiting, so other
        // requests can be recorded and test calls go on while one answer waits.
        std::unique_lock lock(mutex);
        const bool hold = held.contains(method);
        const auto delay = delays.find(method);
        const auto pause = delay == delays.end() ? std::chrono::milliseconds(0) : delay->second;
        lock.unlock();
        // The pause only starts once a held answer has passed the gate; with no delay set it is a
        // pause of zero.
        return (!hold || server.PassGate()) && server.Pause(pause);
    }
};

// GCC 12 at -O3 takes this std::string concatenation for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

FixtureGateway::FixtureGateway()
    : m_state(std::make_shared<State>())
{
    // The trailing slash lets ConfigDocument and DeploymentHere join relative paths directly.
    m_state->siteRoot = BaseUrl() + "/";
    LoopbackServer &server = *this;
    Route("/" + ConfigPath(),
          [&server, state = m_state](const httplib::Request &, httplib::Response &response) {
              if (state->Await(server, kConfigDocument)) {
                  response.set_content(ConfigDocument(state->siteRoot), "text/xml");
              }
          });
    Route("/router/rest",
          [&server, state = m_state](const httplib::Request &request, httplib::Response &response) {
              // When a name repeats, the map keeps the first value met in httplib's multimap.
              const Params params(request.params.begin(), request.params.end());
              const std::string method = request.get_param_value("method");
              std::size_t index = 0;
              {
                  const std::lock_guard lock(state->mutex);
                  // Keeps the index, not a reference, because other requests may grow the vector
                  // while this one waits.
                  index = state->requests.size();
                  state->requests.push_back({method, params});
              }
              // When Await fails, no content is set and the record stays unanswered.
              if (state->Await(server, method)) {
                  response.set_content(GatewayAnswer(method, params), "text/xml");
                  const std::lock_guard lock(state->mutex);
                  state->requests[index].answered = true;
              }
          });
}

VELMORA_GCC_RESTORE

std::string FixtureGateway::SiteRoot() const
{
    return m_state->siteRoot;
}

// GCC 12 at -O3 takes this std::string concatenation for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

Deployment FixtureGateway::DeploymentHere() const
{
    Deployment deployment;
    deployment.siteRoot = SiteRoot();
    deployment.configPath = ConfigPath();
    deployment.affiliateNick = "velmorapub";
    deployment.chatGroup = "1";
    deployment.webAddress = SiteRoot();
    // Badges point at a separate host, so this server is never asked for them.
    deployment.rankImageBase = "http://rank.example/newrank/";
    return deployment;
}

VELMORA_GCC_RESTORE

std::vector<std::map<std::string, std::string>>
FixtureGateway::RequestsOf(const std::string &method) const
{
    // Copies the parameters out under the lock so the caller gets a snapshot independent of later
    // requests.
    const std::lock_guard lock(m_state->mutex);
    std::vector<Params> found;
    for (const State::Request &request : m_state->requests) {
        if (request.method == method) {
            found.push_back(request.params);
        }
    }
    return found;
}

std::size_t FixtureGateway::AnswersOf(const std::string &method) const
{
    const std::lock_guard lock(m_state->mutex);
    // Counts only records whose answer was set, so a request still waiting at the gate or in its
    // delay is left out.
    return std::count_if(
            m_state->requests.begin(), m_state->requests.end(), [&](const State::Request &request) {
                return request.method == method && request.answered;
            });
}

void FixtureGateway::HoldAnswersOf(const std::string &method)
{
    {
        // The method is added to the held set before the gate closes; CloseGate takes no method,
        // so one gate serves every held method.
        const std::lock_guard lock(m_state->mutex);
        m_state->held.insert(method);
    }
    CloseGate();
}

void FixtureGateway::DelayAnswersOf(const std::string &method, std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_state->mutex);
    // A later call for the same method replaces its earlier delay.
    m_state->delays[method] = delay;
}

} // namespace velmora
