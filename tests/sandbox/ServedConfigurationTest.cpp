#include "clients/CompilerWarnings.h"
#include "clients/XmlDocument.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmora {

namespace {

using Leaves = std::map<std::string, std::string>;

// The vocabulary of the marketplace's gateway, as the configuration document must hand it to
// the clients: "element=value" pairs below each section's group; "@gateway" is the sandbox's
// gateway URL.
struct GroupVocabulary
{
    const char *group;
    const char *entries;
};

const GroupVocabulary kVocabulary[] = {
        {"TaobaokeItem/cond",
         "v=2.0 method=taobao.taobaoke.items.get format=xml sign_method=md5 s_num= e_num= s_rate= "
         "e_rate="},
        {"TaobaokeItem/back",
         "iid=iid nick=nick title=title price=price pic_url=pic_url click_url=click_url "
         "commission=commission commission_num=commission_num commission_rate=commission_rate "
         "commission_volume=commission_volume"},
        {"TaobaokeItem/name",
         "v=v cid=cid auto=auto_send area=area sort=sort nick=nick time=timestamp http=@gateway "
         "sign=sign s_num=start_commissionNum e_num=end_commissionNum s_rate=start_commissionRate "
         "e_rate=end_commissionRate fields=fields format=format method=method app_key=app_key "
         "keyword=keyword s_price=start_price e_price=end_price page_no=page_no "
         "s_credit=start_credit e_credit=end_credit page_size=page_size guarantee=is_guarantee "
         "sign_method=sign_method"},
        {"TaobaokeItem/xmlname", "total_results=total_results taobaoke_items=taobaoke_items"},
        {"TaobaoUsers/cond", "v=2.0 method=taobao.users.get format=xml sign_method=md5"},
        {"TaobaoUsers/back",
         "sex=sex nick=nick city=city state=state user_id=user_id created=created "
         "last_visit=last_visit buyer_credit/lever=level buyer_credit/scord=score "
         "buyer_credit/good_num=good_num buyer_credit/total_num=total_num"},
        {"TaobaoUsers/name",
         "v=v time=timestamp http=@gateway sign=sign nicks=nicks fields=fields format=format "
         "method=method app_key=app_key sign_method=sign_method"},
        {"TaobaoUsers/xmlname",
         "user=user users=users location=location buyer_credit=buyer_credit "
         "seller_credit=seller_credit"},
        {"TaobaoCats/cond", "v=2.0 method=taobao.itemcats.get format=xml sign_method=md5"},
        {"TaobaoCats/back",
         "cid=cid name=name status=status is_parent=is_parent parent_cid=parent_cid "
         "sort_order=sort_order"},
        {"TaobaoCats/name",
         "v=v time=timestamp http=@gateway sign=sign cids=cids format=format fields=fields "
         "method=method app_key=app_key parent_cid=parent_cid sign_method=sign_method"},
        {"TaobaoCats/xmlname", "item_cat=item_cat item_cats=item_cats"},
        {"TaobaoShop/cond", "v=2.0 method=taobao.shop.get format=xml sign_method=md5"},
        // desc and bulletin stay empty: the shop client asks for them only when they are named.
        {"TaobaoShop/back",
         "sid=sid cid=cid nick=nick desc= title=title created=created bulletin= pic_path=pic_path "
         "modified=modified"},
        {"TaobaoShop/name",
         "v=v time=timestamp http=@gateway sign=sign nick=nick fields=fields format=format "
         "method=method app_key=app_key sign_method=sign_method"},
        {"TaobaoShop/xmlname", "shop=shop"},
        {"TaobaokeShop/cond",
         "v=2.0 method=taobao.taobaoke.shops.convert format=xml sign_method=md5"},
        {"TaobaokeShop/back",
         "user_id=user_id click_url=click_url shop_title=shop_title "
         "commission_rate=commission_rate"},
        {"TaobaokeShop/name",
         "v=v time=timestamp http=@gateway sign=sign nick=nick sids=sids fields=fields "
         "format=format method=method app_key=app_key sign_method=sign_method"},
        {"TaobaokeShop/xmlname", "taobaoke_shop=taobaoke_shop taobaoke_shops=taobaoke_shops"},
        {"TaobaokeListurl/cond",
         "v=2.0 method=taobao.taobaoke.listurl.get format=xml sign_method=md5"},
        {"TaobaokeListurl/back", "keyword_click_url=keyword_click_url"},
        {"TaobaokeListurl/name",
         "q=q v=v time=timestamp http=@gateway sign=sign nick=nick format=format method=method "
         "app_key=app_key sign_method=sign_method"},
        {"TaobaokeListurl/xmlname", "taobaoke_item=taobaoke_item"},
};

Leaves ExpectedLeaves(const SandboxServer &sandbox)
{
    Leaves leaves{{"api/app_key", sandbox.AppKey()}, {"api/app_sec", sandbox.AppSecret()}};
    for (const GroupVocabulary &group : kVocabulary) {
        std::string_view entries = group.entries;
        while (!entries.empty()) {
            const std::string_view entry = entries.substr(0, entries.find(' '));
            entries.remove_prefix(std::min(entries.size(), entry.size() + 1));
            const auto equals = entry.find('=');
            std::string value(entry.substr(equals + 1));
            leaves[std::string(group.group) + "/" + std::string(entry.substr(0, equals))] =
                    value == "@gateway" ? sandbox.GatewayUrl() : value;
        }
    }
    return leaves;
}

// Every element whose text reads (no child elements) below the document element, by its path
// from there.
void CollectLeaves(const XmlNode &node, const std::string &path, Leaves &leaves)
{
    try {
        const std::string text = node.Text();
        EXPECT_FALSE(leaves.contains(path)) << "repeated: " << path;
        leaves[path] = text;
        return;
    } catch (const XmlError &) {
        // It holds elements: go down.
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        const XmlNode child = node.Child(i);
        CollectLeaves(child, path.empty() ? child.Name() : path + "/" + child.Name(), leaves);
    }
}

// GCC 12 at -O3 takes these std::string concatenations for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

Leaves ServedLeaves(const SandboxServer &sandbox)
{
    const RawAnswer answer = RawGet(sandbox, "/" + sandbox.ConfigPath());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/xml;charset=UTF-8");
    XmlDocument document;
    document.LoadFromText(answer.body);
    EXPECT_EQ(document.DocumentElement().Name(), "config");
    Leaves leaves;
    CollectLeaves(document.DocumentElement(), "", leaves);
    return leaves;
}

VELMORA_GCC_RESTORE

TEST(ServedConfigurationTest, HoldsEveryElementWithTheGatewaysVocabularyAndTheseCredentials)
{
    SandboxOptions options = QuietOptions();
    options.appKey = "21&7";
    options.appSecret = "<secret>";
    const SandboxServer sandbox(options);
    EXPECT_EQ(ServedLeaves(sandbox), ExpectedLeaves(sandbox));
}

// The partial fault keeps the key, the secret and, of every section, the gateway alone.
TEST(ServedConfigurationTest, ThePartialDocumentKeepsOnlyEachSectionsGateway)
{
    SandboxOptions options = QuietOptions();
    options.faults.config = SandboxFaults::Config::Partial;
    const SandboxServer sandbox(options);
    Leaves expected;
    for (const auto &[path, value] : ExpectedLeaves(sandbox)) {
        if (path.starts_with("api/") || path.ends_with("/name/http")) {
            expected[path] = value;
        }
    }
    ASSERT_EQ(expected.size(), 8u) << "the key, the secret and six gateways";
    EXPECT_EQ(ServedLeaves(sandbox), expected);
}

} // namespace

} // namespace velmora
