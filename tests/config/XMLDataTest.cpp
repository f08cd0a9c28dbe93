// The remote configuration reader against documents served over real HTTP.

#include "config/XMLData.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFullDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<config>
  <api><app_key>12009127</app_key><app_sec>top-secret</app_sec></api>
  <TaobaokeItem>
    <cond><v>2.1</v><method>m.items</method><format>xml2</format><sign_method>md5x</sign_method>
      <s_num>1</s_num><e_num>9</e_num><s_rate>10</s_rate><e_rate>90</e_rate></cond>
    <back><iid>b_iid</iid><nick>b_nick</nick><title>b_title</title><price>b_price</price>
      <pic_url>b_pic</pic_url><click_url>b_click</click_url><commission>b_c</commission>
      <commission_num>b_cn</commission_num><commission_rate>b_cr</commission_rate>
      <commission_volume>b_cv</commission_volume></back>
    <name><v>n_v</v><cid>n_cid</cid><auto>n_auto</auto><area>n_area</area><sort>n_sort</sort>
      <nick>n_nick</nick><time>n_time</time><http>http://gw.example/router/rest</http>
      <sign>n_sign</sign><s_num>n_snum</s_num><e_num>n_enum</e_num><s_rate>n_srate</s_rate>
      <e_rate>n_erate</e_rate><fields>n_fields</fields><format>n_format</format>
      <method>n_method</method><app_key>n_key</app_key><keyword>n_kw</keyword>
      <s_price>n_sprice</s_price><e_price>n_eprice</e_price><page_no>n_page</page_no>
      <s_credit>n_scredit</s_credit><e_credit>n_ecredit</e_credit><page_size>n_psize</page_size>
      <guarantee>n_guar</guarantee><sign_method>n_sm</sign_method></name>
    <xmlname><total_results>x_total</total_results><taobaoke_items>x_items</taobaoke_items></xmlname>
  </TaobaokeItem>
  <TaobaoUsers>
    <cond><v>2.0</v><method>m.users</method></cond>
    <back><sex>b_sex</sex><city>b_city</city>
      <buyer_credit><lever>b_lvl</lever><scord>b_score</scord><good_num>b_good</good_num>
        <total_num>b_total</total_num></buyer_credit></back>
    <name><time>n_time</time><nicks>n_nicks</nicks></name>
    <xmlname><location>x_loc</location><users>x_users</users></xmlname>
  </TaobaoUsers>
  <TaobaoCats>
    <name><cids>n_cids</cids><fields>n_fields</fields><parent_cid>n_parent</parent_cid></name>
    <xmlname><item_cats>x_cats</item_cats></xmlname>
  </TaobaoCats>
  <TaobaoShop>
    <back><desc>desc</desc><bulletin>bulletin</bulletin></back>
    <name><http>http://shop.example/router/rest</http></name>
    <xmlname><shop>x_shop</shop></xmlname>
  </TaobaoShop>
  <TaobaokeShop>
    <name><sids>n_sids</sids></name>
    <xmlname><taobaoke_shop>x_one</taobaoke_shop><taobaoke_shops>x_many</taobaoke_shops></xmlname>
  </TaobaokeShop>
  <TaobaokeListurl>
    <cond><method>m.listurl</method></cond>
    <name><q>n_q</q></name>
  </TaobaokeListurl>
</config>
<!-- served by the publisher -->)";

class XMLDataTest : public testing::Test
{
protected:
    int Load(const std::string &document)
    {
        server.SetBody(document);
        return reader.LoadKeys(server.BaseUrl() + "/taoke/a/b/api.php", key, secret);
    }

    LoopbackServer server;
    TXMLData reader;
    std::string key = "old key";
    std::string secret = "old secret";
};

TEST_F(XMLDataTest, FullDocumentFillsEveryMappedFieldAndNothingElse)
{
    ASSERT_EQ(Load(kFullDocument), 1);
    EXPECT_EQ(key, "12009127");
    EXPECT_EQ(secret, "top-secret");

    TaobaokeItemConditions c{
            .nick = "velmorapub", .app_key = "k", .app_secret = "s", .keyword = "kw"};
    TaobaokeItemInfo i{.total_results = "untouched"};
    TaobaokeItemName n;
    TaobaokeItemXML x;
    reader.LoadTaobaokeItem(c, i, n, x);
    EXPECT_EQ(c.v, "2.1");
    EXPECT_EQ(c.method, "m.items");
    EXPECT_EQ(c.start_commissionNum, "1");
    EXPECT_EQ(c.end_commissionRate, "90");
    EXPECT_EQ(c.nick, "velmorapub") << "fields outside the section survive";
    EXPECT_EQ(c.app_key, "k");
    EXPECT_EQ(c.keyword, "kw");
    EXPECT_EQ(i.title, "b_title");
    EXPECT_EQ(i.commission_volume, "b_cv");
    EXPECT_EQ(i.total_results, "untouched");
    EXPECT_EQ(n.auto_send, "n_auto");
    EXPECT_EQ(n.timestamp, "n_time");
    EXPECT_EQ(n.gateway_url, "http://gw.example/router/rest");
    EXPECT_EQ(n.start_commissionNum, "n_snum");
    EXPECT_EQ(n.start_price, "n_sprice");
    EXPECT_EQ(n.end_credit, "n_ecredit");
    EXPECT_EQ(n.is_guarantee, "n_guar");
    EXPECT_EQ(n.sign_method, "n_sm");
    EXPECT_EQ(x.total_results, "x_total");
    EXPECT_EQ(x.taobaoke_items, "x_items");

    TaobaoUsersConditions uc{.nicks = "a,", .format = "kept?"};
    TaobaoUsersInfo ui;
    TaobaoUsersName un;
    TaobaoUsersXML ux{.buyer_credit = "before"};
    reader.LoadTaobaoUsers(uc, ui, un, ux);
    EXPECT_EQ(uc.method, "m.users");
    EXPECT_EQ(uc.format, "") << "a missing child of a present group empties its field";
    EXPECT_EQ(uc.nicks, "a,");
    EXPECT_EQ(ui.buyer_credit.level, "b_lvl") << "lever fills level";
    EXPECT_EQ(ui.buyer_credit.score, "b_score") << "scord fills score";
    EXPECT_EQ(ui.buyer_credit.total_num, "b_total");
    EXPECT_EQ(ui.seller_credit.level, "");
    EXPECT_EQ(un.nicks, "n_nicks");
    EXPECT_EQ(ux.location, "x_loc");
    EXPECT_EQ(ux.buyer_credit, "");

    TaobaoShopConditions sc;
    TaobaoShopInfo si;
    TaobaoShopName sn;
    TaobaoShopXML sx;
    reader.LoadTaobaoShop(sc, si, sn, sx);
    EXPECT_EQ(si.desc, "desc");
    EXPECT_EQ(si.bulletin, "bulletin");
    EXPECT_EQ(sn.gateway_url, "http://shop.example/router/rest");
    EXPECT_EQ(sx.shop, "x_shop");

    TaobaokeShopConditions kc;
    TaobaokeShopInfo ki;
    TaobaokeShopName kn;
    TaobaokeShopXML kx;
    reader.LoadTaobaokeShop(kc, ki, kn, kx);
    EXPECT_EQ(kn.sids, "n_sids");
    EXPECT_EQ(kx.taobaoke_shop, "x_one");
    EXPECT_EQ(kx.taobaoke_shops, "x_many");
}

TEST_F(XMLDataTest, GuardedGroupsAreSkippedWhenAbsentAndUnguardedOnesAlwaysRead)
{
    ASSERT_EQ(Load("<c><api/><TaobaoUsers/><TaobaoCats/><TaobaokeListurl/></c>"), 1);

    TaobaoUsersConditions uc{.method = "m"};
    TaobaoUsersInfo ui{.sex = "s"};
    TaobaoUsersName un{.v = "v"};
    TaobaoUsersXML ux{.users = "u"};
    reader.LoadTaobaoUsers(uc, ui, un, ux);
    EXPECT_EQ(uc.method, "m");
    EXPECT_EQ(ui.sex, "s");
    EXPECT_EQ(un.v, "v");
    EXPECT_EQ(ux.users, "u") << "every group of this section is guarded";

    TaobaoCatsConditions cc{.method = "m"};
    TaobaoCatsInfo ci{.name = "n"};
    TaobaoCatsName cn{.v = "v"};
    TaobaoCatsXML cx{.item_cats = "c"};
    reader.LoadTaobaoCats(cc, ci, cn, cx);
    EXPECT_EQ(cc.method, "m");
    EXPECT_EQ(ci.name, "n");
    EXPECT_EQ(cn.v, "v");
    EXPECT_EQ(cx.item_cats, "") << "xmlname is read in any case";

    TaobaokeListurlConditions lc{.method = "m"};
    TaobaokeListurlInfo li{.keyword_click_url = "k"};
    TaobaokeListurlName ln{.q = "q"};
    TaobaokeListurlXML lx{.taobaoke_item = "t"};
    reader.LoadTaobaokeListurl(lc, li, ln, lx);
    EXPECT_EQ(lc.method, "m");
    EXPECT_EQ(ln.q, "q");
    EXPECT_EQ(li.keyword_click_url, "") << "back is unguarded here";
    EXPECT_EQ(lx.taobaoke_item, "");
}

TEST_F(XMLDataTest, ADocumentWithoutApiGivesEmptyKeys)
{
    ASSERT_EQ(Load("<config><TaobaoCats/></config>"), 1);
    EXPECT_EQ(key, "");
    EXPECT_EQ(secret, "");
}

TEST_F(XMLDataTest, ANestedElementStopsTheLoadKeepingWhatCameBefore)
{
    ASSERT_EQ(Load("<c><api><app_key>k</app_key><app_sec>s</app_sec></api><TaobaoCats><cond>"
                   "<v>2.5</v><method><b>x</b></method><format>f</format></cond>"
                   "<name><v>nv</v></name></TaobaoCats></c>"),
              1);
    TaobaoCatsConditions c{.format = "before", .method = "before"};
    TaobaoCatsInfo i;
    TaobaoCatsName n{.v = "before"};
    TaobaoCatsXML x{.item_cats = "before"};
    reader.LoadTaobaoCats(c, i, n, x);
    EXPECT_EQ(c.v, "2.5");
    EXPECT_EQ(c.method, "before");
    EXPECT_EQ(c.format, "before");
    EXPECT_EQ(n.v, "before");
    EXPECT_EQ(x.item_cats, "before");
}

TEST_F(XMLDataTest, FailedLoadsReportZero)
{
    struct Case
    {
        const char *label;
        LoopbackServer::Answer answer;
        std::string expectedKey;
    };

    const Case cases[] = {
            {"not xml", {200, "<html>oops"}, "old key"},
            {"http 404", {404, kFullDocument}, "old key"},
            {"secret holds elements",
             {200, "<c><api><app_key>k1</app_key><app_sec><x/></app_sec></api></c>"},
             "k1"},
    };
    for (const auto &c : cases) {
        key = "old key";
        secret = "old secret";
        server.SetAnswer(c.answer);
        EXPECT_EQ(reader.LoadKeys(server.BaseUrl() + "/api.php", key, secret), 0) << c.label;
        EXPECT_EQ(key, c.expectedKey) << c.label;
        EXPECT_EQ(secret, "old secret") << c.label;
    }
}

TEST(XMLDataWithoutDocumentTest, SectionLoadsTouchNothing)
{
    TXMLData reader;
    std::string key = "k";
    std::string secret = "s";
    EXPECT_EQ(reader.LoadKeys("http://127.0.0.1:1/unreachable", key, secret), 0);
    EXPECT_EQ(key, "k");
    TaobaokeItemConditions c{.v = "v", .nick = "n"};
    TaobaokeItemInfo i{.title = "t"};
    TaobaokeItemName n{.keyword = "kw"};
    TaobaokeItemXML x{.total_results = "tr"};
    reader.LoadTaobaokeItem(c, i, n, x);
    EXPECT_EQ(c.v, "v");
    EXPECT_EQ(i.title, "t");
    EXPECT_EQ(n.keyword, "kw");
    EXPECT_EQ(x.total_results, "tr");
}

TEST_F(XMLDataTest, ARenamedParameterReachesTheClientsRequestInItsPlace)
{
    LoopbackServer gateway;
    gateway.SetBody("<error_response><code>25</code></error_response>");
    ASSERT_EQ(Load("<c><api><app_key>12009127</app_key><app_sec>s</app_sec></api><TaobaokeItem>"
                   "<name><s_price>lowprice</s_price><http>"
                   + gateway.BaseUrl() + "/router/rest</http></name></TaobaokeItem></c>"),
              1);
    TaobaokeItemConditions c{.cid = "16", .nick = "velmorapub", .start_price = "100"};
    c.app_key = key;
    c.app_secret = secret;
    TaobaokeItemInfo i;
    TaobaokeItemName n;
    TaobaokeItemXML x;
    reader.LoadTaobaokeItem(c, i, n, x);

    TTaobaokeItem client;
    const ATaobaokeItemInfo *rows = nullptr;
    EXPECT_EQ(client.Query(c, i, n, x, rows), 0);
    ASSERT_EQ(gateway.Targets().size(), 1u);
    const std::string target = gateway.Targets()[0];
    EXPECT_NE(target.find("&sign_method=md5&lowprice=100&timestamp="), std::string::npos) << target;
    EXPECT_EQ(target.find("start_price"), std::string::npos) << target;
}

} // namespace
