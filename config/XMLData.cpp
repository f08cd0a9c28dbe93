#include "config/XMLData.h"

#include "config/ConfigSection.h"

#include <exception>

namespace {

constexpr bool kGuarded = true;
constexpr bool kAlways = false;

} // namespace

void TXMLData::LoadGroups(std::string_view section, const std::vector<ConfigGroup> &groups)
{
    LoadSection(m_document, section, groups, m_outcome);
}

int TXMLData::LoadKeys(const std::string &url, std::string &appKey, std::string &appSecret)
{
    std::string document;
    try {
        document = m_http.Get(url);
    } catch (...) {
        m_outcome = {};
        m_outcome.status = ConfigStatus::FetchFailed;
        m_outcome.transfer = m_http.LastTransfer();
        return 0;
    }
    const int read = ReadKeys(document, appKey, appSecret);
    m_outcome.transfer = m_http.LastTransfer();
    return read;
}

int TXMLData::ReadKeys(std::string_view document, std::string &appKey, std::string &appSecret)
{
    m_outcome = {};
    try {
        m_document.LoadFromText(document);
    } catch (const std::exception &error) {
        m_outcome.status = ConfigStatus::NotXml;
        m_outcome.detail = error.what();
        return 0;
    }
    std::string_view reading = "api/app_key";
    try {
        const XmlNode root = m_document.DocumentElement();
        if (!root.FindChild("api")) {
            m_outcome.status = ConfigStatus::ApiMissing;
            m_outcome.path = "api";
        }
        const XmlNode api = root.ChildByName("api");
        appKey = ReadChild(api, "api", "app_key", m_outcome).Text();
        reading = "api/app_sec";
        appSecret = ReadChild(api, "api", "app_sec", m_outcome).Text();
        return 1;
    } catch (const std::exception &error) {
        m_outcome.status = ConfigStatus::Malformed;
        m_outcome.path = reading;
        m_outcome.detail = error.what();
        return 0;
    }
}

void TXMLData::LoadTaobaokeItem(TaobaokeItemConditions &c,
                                TaobaokeItemInfo &i,
                                TaobaokeItemName &n,
                                TaobaokeItemXML &x)
{
    LoadGroups(
            "TaobaokeItem",
            {
                    {"cond",
                     kGuarded,
                     {{"v", &c.v},
                      {"method", &c.method},
                      {"format", &c.format},
                      {"sign_method", &c.sign_method},
                      {"s_num", &c.start_commissionNum},
                      {"e_num", &c.end_commissionNum},
                      {"s_rate", &c.start_commissionRate},
                      {"e_rate", &c.end_commissionRate}}},
                    {"back",
                     kGuarded,
                     {{"iid", &i.iid},
                      {"nick", &i.nick},
                      {"title", &i.title},
                      {"price", &i.price},
                      {"pic_url", &i.pic_url},
                      {"click_url", &i.click_url},
                      {"commission", &i.commission},
                      {"commission_num", &i.commission_num},
                      {"commission_rate", &i.commission_rate},
                      {"commission_volume", &i.commission_volume}}},
                    {"name",
                     kGuarded,
                     {{"v", &n.v},
                      {"cid", &n.cid},
                      {"auto", &n.auto_send},
                      {"area", &n.area},
                      {"sort", &n.sort},
                      {"nick", &n.nick},
                      {"time", &n.timestamp},
                      {"http", &n.gateway_url},
                      {"sign", &n.sign},
                      {"s_num", &n.start_commissionNum},
                      {"e_num", &n.end_commissionNum},
                      {"s_rate", &n.start_commissionRate},
                      {"e_rate", &n.end_commissionRate},
                      {"fields", &n.fields},
                      {"format", &n.format},
                      {"method", &n.method},
                      {"app_key", &n.app_key},
                      {"keyword", &n.keyword},
                      {"s_price", &n.start_price},
                      {"e_price", &n.end_price},
                      {"page_no", &n.page_no},
                      {"s_credit", &n.start_credit},
                      {"e_credit", &n.end_credit},
                      {"page_size", &n.page_size},
                      {"guarantee", &n.is_guarantee},
                      {"sign_method", &n.sign_method}}},
                    {"xmlname",
                     kAlways,
                     {{"total_results", &x.total_results}, {"taobaoke_items", &x.taobaoke_items}}},
            });
}

void TXMLData::LoadTaobaoUsers(TaobaoUsersConditions &c,
                               TaobaoUsersInfo &i,
                               TaobaoUsersName &n,
                               TaobaoUsersXML &x)
{
    // Every group of this section is guarded, xmlname included.
    LoadGroups("TaobaoUsers",
               {
                       {"cond",
                        kGuarded,
                        {{"v", &c.v},
                         {"method", &c.method},
                         {"format", &c.format},
                         {"sign_method", &c.sign_method}}},
                       {"back",
                        kGuarded,
                        {{"sex", &i.sex},
                         {"nick", &i.nick},
                         {"city", &i.city},
                         {"state", &i.state},
                         {"user_id", &i.user_id},
                         {"created", &i.created},
                         {"last_visit", &i.last_visit},
                         {"buyer_credit/lever", &i.buyer_credit.level},
                         {"buyer_credit/scord", &i.buyer_credit.score},
                         {"buyer_credit/good_num", &i.buyer_credit.good_num},
                         {"buyer_credit/total_num", &i.buyer_credit.total_num}}},
                       {"name",
                        kGuarded,
                        {{"v", &n.v},
                         {"time", &n.timestamp},
                         {"http", &n.gateway_url},
                         {"sign", &n.sign},
                         {"nicks", &n.nicks},
                         {"fields", &n.fields},
                         {"format", &n.format},
                         {"method", &n.method},
                         {"app_key", &n.app_key},
                         {"sign_method", &n.sign_method}}},
                       {"xmlname",
                        kGuarded,
                        {{"user", &x.user},
                         {"users", &x.users},
                         {"location", &x.location},
                         {"buyer_credit", &x.buyer_credit},
                         {"seller_credit", &x.seller_credit}}},
               });
}

void TXMLData::LoadTaobaoCats(TaobaoCatsConditions &c,
                              TaobaoCatsInfo &i,
                              TaobaoCatsName &n,
                              TaobaoCatsXML &x)
{
    LoadGroups(
            "TaobaoCats",
            {
                    {"cond",
                     kGuarded,
                     {{"v", &c.v},
                      {"method", &c.method},
                      {"format", &c.format},
                      {"sign_method", &c.sign_method}}},
                    {"back",
                     kGuarded,
                     {{"cid", &i.cid},
                      {"name", &i.name},
                      {"status", &i.status},
                      {"is_parent", &i.is_parent},
                      {"parent_cid", &i.parent_cid},
                      {"sort_order", &i.sort_order}}},
                    {"name",
                     kGuarded,
                     {{"v", &n.v},
                      {"time", &n.timestamp},
                      {"http", &n.gateway_url},
                      {"sign", &n.sign},
                      {"cids", &n.cids},
                      {"format", &n.format},
                      {"fields", &n.fields},
                      {"method", &n.method},
                      {"app_key", &n.app_key},
                      {"parent_cid", &n.parent_cid},
                      {"sign_method", &n.sign_method}}},
                    {"xmlname", kAlways, {{"item_cat", &x.item_cat}, {"item_cats", &x.item_cats}}},
            });
}

void TXMLData::LoadTaobaoShop(TaobaoShopConditions &c,
                              TaobaoShopInfo &i,
                              TaobaoShopName &n,
                              TaobaoShopXML &x)
{
    LoadGroups("TaobaoShop",
               {
                       {"cond",
                        kGuarded,
                        {{"v", &c.v},
                         {"method", &c.method},
                         {"format", &c.format},
                         {"sign_method", &c.sign_method}}},
                       {"back",
                        kGuarded,
                        {{"sid", &i.sid},
                         {"cid", &i.cid},
                         {"nick", &i.nick},
                         {"desc", &i.desc},
                         {"title", &i.title},
                         {"created", &i.created},
                         {"bulletin", &i.bulletin},
                         {"pic_path", &i.pic_path},
                         {"modified", &i.modified}}},
                       {"name",
                        kGuarded,
                        {{"v", &n.v},
                         {"time", &n.timestamp},
                         {"http", &n.gateway_url},
                         {"sign", &n.sign},
                         {"nick", &n.nick},
                         {"fields", &n.fields},
                         {"format", &n.format},
                         {"method", &n.method},
                         {"app_key", &n.app_key},
                         {"sign_method", &n.sign_method}}},
                       {"xmlname", kAlways, {{"shop", &x.shop}}},
               });
}

void TXMLData::LoadTaobaokeShop(TaobaokeShopConditions &c,
                                TaobaokeShopInfo &i,
                                TaobaokeShopName &n,
                                TaobaokeShopXML &x)
{
    LoadGroups(
            "TaobaokeShop",
            {
                    {"cond",
                     kGuarded,
                     {{"v", &c.v},
                      {"method", &c.method},
                      {"format", &c.format},
                      {"sign_method", &c.sign_method}}},
                    {"back",
                     kGuarded,
                     {{"user_id", &i.user_id},
                      {"click_url", &i.click_url},
                      {"shop_title", &i.shop_title},
                      {"commission_rate", &i.commission_rate}}},
                    {"name",
                     kGuarded,
                     {{"v", &n.v},
                      {"time", &n.timestamp},
                      {"http", &n.gateway_url},
                      {"sign", &n.sign},
                      {"nick", &n.nick},
                      {"sids", &n.sids},
                      {"fields", &n.fields},
                      {"format", &n.format},
                      {"method", &n.method},
                      {"app_key", &n.app_key},
                      {"sign_method", &n.sign_method}}},
                    {"xmlname",
                     kAlways,
                     {{"taobaoke_shop", &x.taobaoke_shop}, {"taobaoke_shops", &x.taobaoke_shops}}},
            });
}

void TXMLData::LoadTaobaokeListurl(TaobaokeListurlConditions &c,
                                   TaobaokeListurlInfo &i,
                                   TaobaokeListurlName &n,
                                   TaobaokeListurlXML &x)
{
    // Here back is unguarded as well as xmlname.
    LoadGroups("TaobaokeListurl",
               {
                       {"cond",
                        kGuarded,
                        {{"v", &c.v},
                         {"method", &c.method},
                         {"format", &c.format},
                         {"sign_method", &c.sign_method}}},
                       {"back", kAlways, {{"keyword_click_url", &i.keyword_click_url}}},
                       {"name",
                        kGuarded,
                        {{"q", &n.q},
                         {"v", &n.v},
                         {"time", &n.timestamp},
                         {"http", &n.gateway_url},
                         {"sign", &n.sign},
                         {"nick", &n.nick},
                         {"format", &n.format},
                         {"method", &n.method},
                         {"app_key", &n.app_key},
                         {"sign_method", &n.sign_method}}},
                       {"xmlname", kAlways, {{"taobaoke_item", &x.taobaoke_item}}},
               });
}
