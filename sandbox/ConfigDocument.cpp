#include "sandbox/ConfigDocument.h"

#include "sandbox/XmlAnswer.h"

#include <array>
#include <span>

namespace {

struct Leaf
{
    std::string_view group; // "cond", "back", "name", "xmlname", or "back/buyer_credit"
    std::string_view element;
    std::string_view value; // "@http" stands for the gateway URL
};

struct Section
{
    std::string_view name;
    std::span<const Leaf> leaves;
};

constexpr std::string_view kGateway = "@http";

constexpr std::array<Leaf, 46> kItemSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.taobaoke.items.get"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"cond", "s_num", ""},
        {"cond", "e_num", ""},
        {"cond", "s_rate", ""},
        {"cond", "e_rate", ""},
        {"back", "iid", "iid"},
        {"back", "nick", "nick"},
        {"back", "title", "title"},
        {"back", "price", "price"},
        {"back", "pic_url", "pic_url"},
        {"back", "click_url", "click_url"},
        {"back", "commission", "commission"},
        {"back", "commission_num", "commission_num"},
        {"back", "commission_rate", "commission_rate"},
        {"back", "commission_volume", "commission_volume"},
        {"name", "v", "v"},
        {"name", "cid", "cid"},
        {"name", "auto", "auto_send"},
        {"name", "area", "area"},
        {"name", "sort", "sort"},
        {"name", "nick", "nick"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "s_num", "start_commissionNum"},
        {"name", "e_num", "end_commissionNum"},
        {"name", "s_rate", "start_commissionRate"},
        {"name", "e_rate", "end_commissionRate"},
        {"name", "fields", "fields"},
        {"name", "format", "format"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "keyword", "keyword"},
        {"name", "s_price", "start_price"},
        {"name", "e_price", "end_price"},
        {"name", "page_no", "page_no"},
        {"name", "s_credit", "start_credit"},
        {"name", "e_credit", "end_credit"},
        {"name", "page_size", "page_size"},
        {"name", "guarantee", "is_guarantee"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "total_results", "total_results"},
        {"xmlname", "taobaoke_items", "taobaoke_items"},
}};

constexpr std::array<Leaf, 30> kUsersSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.users.get"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"back", "sex", "sex"},
        {"back", "nick", "nick"},
        {"back", "city", "city"},
        {"back", "state", "state"},
        {"back", "user_id", "user_id"},
        {"back", "created", "created"},
        {"back", "last_visit", "last_visit"},
        {"back/buyer_credit", "lever", "level"},
        {"back/buyer_credit", "scord", "score"},
        {"back/buyer_credit", "good_num", "good_num"},
        {"back/buyer_credit", "total_num", "total_num"},
        {"name", "v", "v"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "nicks", "nicks"},
        {"name", "fields", "fields"},
        {"name", "format", "format"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "user", "user"},
        {"xmlname", "users", "users"},
        {"xmlname", "location", "location"},
        {"xmlname", "buyer_credit", "buyer_credit"},
        {"xmlname", "seller_credit", "seller_credit"},
}};

constexpr std::array<Leaf, 23> kCatsSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.itemcats.get"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"back", "cid", "cid"},
        {"back", "name", "name"},
        {"back", "status", "status"},
        {"back", "is_parent", "is_parent"},
        {"back", "parent_cid", "parent_cid"},
        {"back", "sort_order", "sort_order"},
        {"name", "v", "v"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "cids", "cids"},
        {"name", "format", "format"},
        {"name", "fields", "fields"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "parent_cid", "parent_cid"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "item_cat", "item_cat"},
        {"xmlname", "item_cats", "item_cats"},
}};

// desc and bulletin are left empty: the shop client asks for them only when they are named.
constexpr std::array<Leaf, 24> kShopSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.shop.get"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"back", "sid", "sid"},
        {"back", "cid", "cid"},
        {"back", "nick", "nick"},
        {"back", "desc", ""},
        {"back", "title", "title"},
        {"back", "created", "created"},
        {"back", "bulletin", ""},
        {"back", "pic_path", "pic_path"},
        {"back", "modified", "modified"},
        {"name", "v", "v"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "nick", "nick"},
        {"name", "fields", "fields"},
        {"name", "format", "format"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "shop", "shop"},
}};

constexpr std::array<Leaf, 21> kShopLinkSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.taobaoke.shops.convert"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"back", "user_id", "user_id"},
        {"back", "click_url", "click_url"},
        {"back", "shop_title", "shop_title"},
        {"back", "commission_rate", "commission_rate"},
        {"name", "v", "v"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "nick", "nick"},
        {"name", "sids", "sids"},
        {"name", "fields", "fields"},
        {"name", "format", "format"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "taobaoke_shop", "taobaoke_shop"},
        {"xmlname", "taobaoke_shops", "taobaoke_shops"},
}};

constexpr std::array<Leaf, 16> kListurlSection{{
        {"cond", "v", "2.0"},
        {"cond", "method", "taobao.taobaoke.listurl.get"},
        {"cond", "format", "xml"},
        {"cond", "sign_method", "md5"},
        {"back", "keyword_click_url", "keyword_click_url"},
        {"name", "q", "q"},
        {"name", "v", "v"},
        {"name", "time", "timestamp"},
        {"name", "http", kGateway},
        {"name", "sign", "sign"},
        {"name", "nick", "nick"},
        {"name", "format", "format"},
        {"name", "method", "method"},
        {"name", "app_key", "app_key"},
        {"name", "sign_method", "sign_method"},
        {"xmlname", "taobaoke_item", "taobaoke_item"},
}};

constexpr std::array<Section, 6> kSections{{
        {"TaobaokeItem", kItemSection},
        {"TaobaoUsers", kUsersSection},
        {"TaobaoCats", kCatsSection},
        {"TaobaoShop", kShopSection},
        {"TaobaokeShop", kShopLinkSection},
        {"TaobaokeListurl", kListurlSection},
}};

// The child of parent named by a path such as "back/buyer_credit", made when missing.
XmlElement &Child(XmlElement &parent, std::string_view path)
{
    XmlElement *node = &parent;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string name(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        XmlElement *found = nullptr;
        for (XmlElement &child : node->children) {
            found = child.name == name ? &child : found;
        }
        node = found ? found : &node->Add(XmlElement::Leaf(name, {}));
    }
    return *node;
}

std::string Document(const ConfigValues &values, bool partial)
{
    XmlElement root = XmlElement::Leaf("config", {});
    XmlElement &api = root.Add(XmlElement::Leaf("api", {}));
    api.AddLeaf("app_key", values.appKey);
    api.AddLeaf("app_sec", values.appSecret);
    for (const Section &section : kSections) {
        XmlElement &element = root.Add(XmlElement::Leaf(std::string(section.name), {}));
        for (const Leaf &leaf : section.leaves) {
            const bool isGateway = leaf.value == kGateway;
            if (partial && !isGateway) {
                continue;
            }
            Child(element, leaf.group)
                    .AddLeaf(std::string(leaf.element),
                             isGateway ? values.gatewayUrl : std::string(leaf.value));
        }
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    text += SerializeElement(root);
    text += "\n";
    return text;
}

void ReplaceAll(std::string &text, std::string_view placeholder, const std::string &value)
{
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

std::string FullConfigDocument(const ConfigValues &values)
{
    return Document(values, false);
}

std::string PartialConfigDocument(const ConfigValues &values)
{
    return Document(values, true);
}

std::string FillConfigPlaceholders(std::string_view document, const ConfigValues &values)
{
    std::string text(document);
    ReplaceAll(text, "@GATEWAY_URL@", EscapeXml(values.gatewayUrl));
    ReplaceAll(text, "@APP_KEY@", EscapeXml(values.appKey));
    ReplaceAll(text, "@APP_SECRET@", EscapeXml(values.appSecret));
    return text;
}
