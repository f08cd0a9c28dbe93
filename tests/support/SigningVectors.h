/*
 * Each RequestCase pairs a lambda, which fills one client type's conditions, info, name and XML
 * records, with the exact sign text and query that the client must produce. SendAndBuild does the
 * setup every case shares: it fixes the timestamp, the signing mode, the key, the secret and the
 * gateway, runs Query and returns the URL the client built. The expected strings list the
 * parameters sorted by name. The sign text puts each name directly before its raw value, with the
 * secret at both ends. The query joins name=value pairs with "&" and percent-encodes the values.
 * UnsignedQuery derives the relay-signed form of a case's query. The using-declaration puts
 * CaseNames::PrintTo in this namespace, where argument-dependent lookup on RequestCase finds it.
 */
#pragma once

// The request URL and sign text of every client, byte for byte: each case fills a client's
// records, sends its request to the given gateway and returns the URL it built. The expected sign
// text and query are written out by hand, so that an MD5 of the sign text computed by an
// independent implementation checks the signature.

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "tests/support/CaseNames.h"

#include <functional>
#include <string>

namespace velmora::SigningVectors {

using CaseNames::PrintTo;

// Written into every case's conditions; it shows up as app_key, the first parameter after the
// leading secret.
inline constexpr const char *kKey = "12009127";
// Appears only at the two ends of the sign text and never in the query.
inline constexpr const char *kSecret = "sandbox-secret";
// Returned by the timestamp source, so the sign text does not depend on the clock; in the query it
// is percent-encoded digit by digit.
inline constexpr const char *kNow = "2026-12-13 08:30:05";

// Client must provide nested Conditions, Info, Name, XML and Result types, SetTimestampSource,
// SetSigning, Query and BuildRequestUrl.
template <class Client>
std::string SendAndBuild(Client &client,
                         Signing signing,
                         typename Client::Conditions conditions,
                         typename Client::Info info,
                         typename Client::Name name,
                         const std::string &gateway,
                         typename Client::XML xml = {})
{
    // Must be set before Query, which builds the request.
    client.SetTimestampSource([] { return std::string(kNow); });
    client.SetSigning(signing);
    // Overwrites whatever the case set, so no case needs to fill in the credentials.
    conditions.app_key = kKey;
    conditions.app_secret = kSecret;
    // Only the gateway is set on the Name record, so any renames the case made there are kept.
    name.gateway_url = gateway;
    // The result is never examined; only the URL built for the request matters.
    const typename Client::Result *result = nullptr;
    client.Query(conditions, info, name, xml, result);
    // Reads the URL of the request that Query just sent.
    return client.BuildRequestUrl();
}

struct RequestCase
{
    const char *name;
    // Sends the case's request to the gateway, signed by the client or left for a relay to sign,
    // and returns its URL.
    std::function<std::string(const std::string &gateway, Signing signing)> send;
    // For example, cats_sub_level has "parent_cid50008165sign_methodmd5", with no separators and
    // nothing encoded.
    std::string signText;
    // The same parameters in the same order as signText, but with percent-encoded values.
    std::string query; // everything after "?", up to and including "sign="
};

// The method and fields parameters come from each client, not from the case's lambda.
inline const RequestCase kSigningVectors[] = {
        {"item_all_criteria",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeItem client;
             TaobaokeItemConditions c;
             c.keyword = "连衣裙";
             c.cid = "16";
             // The commas stay raw in the sign text and are encoded in the query, both between and
             // within values.
             c.area = "江苏,浙江,上海";
             c.sort = "price_desc";
             c.page_no = "2";
             c.start_price = "100";
             c.end_price = "500";
             c.start_credit = "1heart";
             c.end_credit = "5goldencrown";
             c.nick = "velmorapub";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127area江苏,浙江,上海cid16end_credit5goldencrownend_"
         "price500fieldsiid,"
         "title,nick,pic_url,price,click_url,commission,commission_rate,commission_num,commission_"
         "volumeformatxmlkeyword连衣裙methodtaobao.taobaoke.items.getnickvelmorapubpage_no2sign_"
         "methodmd5sortprice_descstart_credit1heartstart_price100timestamp2010-01-26 "
         "12:29:01v2.0sandbox-secret",
         "app_key=12009127&area=%E6%B1%9F%E8%8B%8F%2C%E6%B5%99%E6%B1%9F%2C%E4%B8%8A%E6%B5%B7&cid="
         "16&"
         "end_credit=5goldencrown&end_price=500&fields=iid,title,nick,pic_url,price,click_url,"
         "commission,commission_rate,commission_num,commission_volume&format=xml&keyword=%E8%BF%9E%"
         "E8%A1%A3%E8%A3%99&method=taobao.taobaoke.items.get&nick=%76%65%6C%6D%6F%72%61%70%75%62&"
         "page_no=2&sign_method=md5&sort=price_desc&start_credit=1heart&start_price=100&timestamp=%"
         "32%30%31%30%2D%30%31%2D%32%36%20%31%32%3A%32%39%3A%30%31&v=2.0&sign="},
        // A renamed parameter is signed and sent where its new name sorts.
        {"item_category_only_with_renamed_start_price",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeItem client;
             TaobaokeItemConditions c;
             c.cid = "16";
             c.start_price = "100";
             c.end_price = "500";
             c.nick = "velmorapub";
             TaobaokeItemName n;
             // Renaming start_price moves its value 100 into the sign text as lowprice100, which
             // now sorts between format and method.
             n.start_price = "lowprice";
             return SendAndBuild(client, signing, c, {}, n, gateway);
         },
         "sandbox-secretapp_key12009127cid16end_price500fieldsiid,title,nick,pic_url,price,click_"
         "url,"
         "commission,commission_rate,commission_num,commission_volumeformatxmllowprice100"
         "methodtaobao.taobaoke.items.getnickvelmorapubsign_methodmd5timestamp2010-01-26 "
         "12:29:01v2.0sandbox-secret",
         "app_key=12009127&cid=16&end_price=500&fields=iid,title,nick,pic_url,price,click_url,"
         "commission,commission_rate,commission_num,commission_volume&format=xml&lowprice=100&"
         "method=taobao.taobaoke.items.get&nick=%76%65%6C%6D%6F%72%61%70%75%62&sign_method=md5&"
         "timestamp=%32%30%31%30%2D%30%31%2D%32%36%20%31%32%3A%32%39%3A%30%31&v=2.0&sign="},
        {"item_remaining_optional_parameters_in_their_places",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeItem client;
             TaobaokeItemConditions c;
             c.cid = "16";
             c.nick = "velmorapub";
             // Names sort byte by byte: end_commissionNum comes before end_commissionRate because
             // 'N' is below 'R', and start_commissionNum comes after sign_method because "st"
             // sorts above "si".
             c.auto_send = "true";
             c.end_commissionNum = "900";
             c.end_commissionRate = "2750.00";
             c.is_guarantee = "true";
             c.page_size = "20";
             c.start_commissionNum = "10";
             c.start_commissionRate = "150";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127auto_sendtruecid16end_commissionNum900end_commissionRate275"
         "0.00fieldsiid,title,nick,pic_url,price,click_url,commission,commission_rate,commission_n"
         "um,commission_volumeformatxmlis_guaranteetruemethodtaobao.taobaoke.items.getnickvelmorap"
         "ubpage_size20sign_methodmd5start_commissionNum10start_commissionRate150timestamp2010-01-"
         "26 12:29:01v2.0sandbox-secret",
         "app_key=12009127&auto_send=true&cid=16&end_commissionNum=900&end_commissionRate=2750.00&"
         "fields=iid,title,nick,pic_url,price,click_url,commission,commission_rate,commission_num,"
         "commission_volume&format=xml&is_guarantee=true&method=taobao.taobaoke.items.get&nick=%76"
         "%65%6C%6D%6F%72%61%70%75%62&page_size=20&sign_method=md5&start_commissionNum=10&start_co"
         "mmissionRate=150&timestamp=%32%30%31%30%2D%30%31%2D%32%36%20%31%32%3A%32%39%3A%30%31&v=2"
         ".0&sign="},
        {"users_renamed_location_and_seller_credit_change_the_fields_items",
         [](const std::string &gateway, Signing signing) {
             TTaobaoUsers client;
             TaobaoUsersConditions c;
             // The trailing comma is sent as given.
             c.nicks = "a,";
             TaobaoUsersXML x;
             // Renames in the XML record change the fields items: location turns into where.city
             // and where.state, and seller_credit turns into sc.
             x.location = "where";
             x.seller_credit = "sc";
             return SendAndBuild(client, signing, c, {}, {}, gateway, x);
         },
         "sandbox-secretapp_key12009127fieldssex,nick,where.city,where.state,user_id,created,last_"
         "visit,buyer_credit,scformatxmlmethodtaobao.users.getnicksa,sign_methodmd5timestamp2026-1"
         "2-13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=sex,nick,where.city,where.state,user_id,created,last_visit,buyer"
         "_credit,sc&format=xml&method=taobao.users.get&nicks=%61%2C&sign_method=md5&timestamp=%32"
         "%30%32%36%2D%31%32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"users_chinese_nick_list_with_trailing_comma",
         [](const std::string &gateway, Signing signing) {
             TTaobaoUsers client;
             TaobaoUsersConditions c;
             // Duplicate nicks and a trailing comma are kept as given; nothing is removed.
             c.nicks = "张三,abc,张三,";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127fieldssex,nick,location.city,location.state,user_id,created,"
         "last_visit,buyer_credit,seller_creditformatxmlmethodtaobao.users.getnicks张三,abc,张三,"
         "sign_methodmd5timestamp2026-12-13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=sex,nick,location.city,location.state,user_id,created,last_visit,"
         "buyer_credit,seller_credit&format=xml&method=taobao.users.get&nicks=%E5%BC%A0%E4%B8%89%"
         "2C%"
         "61%62%63%2C%E5%BC%A0%E4%B8%89%2C&sign_method=md5&timestamp=%32%30%32%36%2D%31%32%2D%31%"
         "33%"
         "20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"cats_top_level_sends_empty_cids_and_parent_zero",
         [](const std::string &gateway, Signing signing) {
             TTaobaoCats client;
             // With all records left at their defaults, cids is sent empty and parent_cid is sent
             // as 0.
             return SendAndBuild(client, signing, {}, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127cidsfieldscid,name,status,is_parent,parent_cid,sort_"
         "orderformatxmlmethodtaobao.itemcats.getparent_cid0sign_methodmd5timestamp2026-12-13 "
         "08:30:05v2.0sandbox-secret",
         "app_key=12009127&cids=&fields=cid,name,status,is_parent,parent_cid,sort_order&format=xml&"
         "method=taobao.itemcats.get&parent_cid=0&sign_method=md5&timestamp=%32%30%32%36%2D%31%32%"
         "2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"cats_ids_given_send_an_empty_parent",
         [](const std::string &gateway, Signing signing) {
             TTaobaoCats client;
             TaobaoCatsConditions c;
             // Once cids is given, parent_cid is sent empty instead of 0.
             c.cids = "16,50008165";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127cids16,50008165fieldscid,name,status,is_parent,parent_cid,s"
         "ort_orderformatxmlmethodtaobao.itemcats.getparent_cidsign_methodmd5timestamp2026-12-13 0"
         "8:30:05v2.0sandbox-secret",
         "app_key=12009127&cids=16,50008165&fields=cid,name,status,is_parent,parent_cid,sort_order"
         "&format=xml&method=taobao.itemcats.get&parent_cid=&sign_method=md5&timestamp=%32%30%32%3"
         "6%2D%31%32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"cats_sub_level",
         [](const std::string &gateway, Signing signing) {
             TTaobaoCats client;
             TaobaoCatsConditions c;
             // A parent_cid alone leaves cids present but empty.
             c.parent_cid = "50008165";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127cidsfieldscid,name,status,is_parent,parent_cid,sort_"
         "orderformatxmlmethodtaobao.itemcats.getparent_cid50008165sign_methodmd5timestamp2026-12-"
         "13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&cids=&fields=cid,name,status,is_parent,parent_cid,sort_order&format=xml&"
         "method=taobao.itemcats.get&parent_cid=50008165&sign_method=md5&timestamp=%32%30%32%36%2D%"
         "31%32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"shop_chinese_nick_leaves_unnamed_fields_empty",
         [](const std::string &gateway, Signing signing) {
             TTaobaoShop client;
             TaobaoShopConditions c;
             // The unset info items desc and bulletin leave empty slots, so the fields list
             // contains ",,".
             c.nick = "张三";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127fieldssid,cid,nick,,title,,created,pic_path,"
         "modifiedformatxmlmethodtaobao.shop.getnick张三sign_methodmd5timestamp2026-12-13 "
         "08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=sid,cid,nick,,title,,created,pic_path,modified&format=xml&method="
         "taobao.shop.get&nick=%E5%BC%A0%E4%B8%89&sign_method=md5&timestamp=%32%30%32%36%2D%31%32%"
         "2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"shop_desc_bulletin_and_renamed_nick",
         [](const std::string &gateway, Signing signing) {
             TTaobaoShop client;
             TaobaoShopConditions c;
             c.nick = "abc";
             TaobaoShopInfo i;
             i.desc = "desc";
             i.bulletin = "bulletin";
             TaobaoShopName n;
             // Renaming nick to seller moves the nick value after method in the sort order.
             n.nick = "seller";
             return SendAndBuild(client, signing, c, i, n, gateway);
         },
         "sandbox-secretapp_key12009127fieldssid,cid,nick,desc,title,bulletin,created,pic_path,"
         "modifiedformatxmlmethodtaobao.shop.getsellerabcsign_methodmd5timestamp2026-12-13 "
         "08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=sid,cid,nick,desc,title,bulletin,created,pic_path,modified&"
         "format="
         "xml&method=taobao.shop.get&seller=%61%62%63&sign_method=md5&timestamp=%32%30%32%36%2D%31%"
         "32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
        {"taobaoke_shop_sids_between_nick_and_sign_method",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeShop client;
             TaobaokeShopConditions c;
             c.nick = "velmorapub";
             // sids sorts between nick and sign_method.
             c.sids = "123456";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127fieldsuser_id,shop_title,click_url,commission_"
         "rateformatxmlmethodtaobao.taobaoke.shops.convertnickvelmorapubsids123456sign_"
         "methodmd5timestamp2026-12-13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=user_id,shop_title,click_url,commission_rate&format=xml&method="
         "taobao.taobaoke.shops.convert&nick=%76%65%6C%6D%6F%72%61%70%75%62&sids=123456&sign_"
         "method=md5&timestamp=%32%30%32%36%2D%31%32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&"
         "sign="},
        {"taobaoke_shop_sids_cannot_add_parameters",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeShop client;
             TaobaokeShopConditions c;
             c.nick = "velmorapub";
             // In the query, '&', '=' and '#' are encoded inside the value, so it stays one sids
             // parameter; the sign text keeps them raw.
             c.sids = "1&sign=X#y";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127fieldsuser_id,shop_title,click_url,commission_"
         "rateformatxmlmethodtaobao.taobaoke.shops.convertnickvelmorapubsids1&sign=X#ysign_"
         "methodmd5timestamp2026-12-13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&fields=user_id,shop_title,click_url,commission_rate&format=xml&method="
         "taobao.taobaoke.shops.convert&nick=%76%65%6C%6D%6F%72%61%70%75%62&sids=1%26sign%3DX%23y&"
         "sign_method=md5&timestamp=%32%30%32%36%2D%31%32%2D%31%33%20%30%38%3A%33%30%3A%30%35&v=2."
         "0&sign="},
        {"listurl_has_no_fields_and_encodes_plain_letters",
         [](const std::string &gateway, Signing signing) {
             TTaobaokeListurl client;
             TaobaokeListurlConditions c;
             // The space stays raw in the sign text and goes out as %20 in the query; this client
             // sends no fields parameter.
             c.q = "red dress";
             c.nick = "velmorapub";
             return SendAndBuild(client, signing, c, {}, {}, gateway);
         },
         "sandbox-secretapp_key12009127formatxmlmethodtaobao.taobaoke.listurl."
         "getnickvelmorapubqred dresssign_methodmd5timestamp2026-12-13 08:30:05v2.0sandbox-secret",
         "app_key=12009127&format=xml&method=taobao.taobaoke.listurl.get&nick=%76%65%6C%6D%6F%72%"
         "61%"
         "70%75%62&q=%72%65%64%20%64%72%65%73%73&sign_method=md5&timestamp=%32%30%32%36%2D%31%32%"
         "2D%"
         "31%33%20%30%38%3A%33%30%3A%30%35&v=2.0&sign="},
};

// The query a client sends for a relay to sign: the case's query without its sign pair.
inline std::string UnsignedQuery(const RequestCase &c)
{
    constexpr std::string_view kSignPair = "&sign=";
    // Cuts the last six characters, which is correct only because every query in the table ends
    // with "&sign="; for example "...&v=2.0&sign=" becomes "...&v=2.0".
    return c.query.substr(0, c.query.size() - kSignPair.size());
}

} // namespace velmora::SigningVectors
