#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

struct Category
{
    long long cid = 0;
    long long parentCid = 0; // 0 for a top-level category
    std::string name;
    int sortOrder = 0;
    std::vector<long long> children;
    // The words of its name, which find its items as a search word: the name split at its
    // separators ("食品/茶叶/零食/特产" has 食品, 茶叶, 零食 and 特产), and a word that begins with
    // a selling word also without it (热销女包 is also 女包).
    std::vector<std::string> words;

    bool NamedBy(std::string_view word) const;
};

struct Seller
{
    std::string nick;
    std::string sex; // "m" or "f"
    std::string state;
    std::string city;
    long long userId = 0;
    std::string created;
    std::string lastVisit;
    int level = 1;            // seller credit level, 1 to 20
    long long score = 0;      // seller credit score
    long long goodNum = 0;    // good ratings as a seller
    long long totalNum = 0;   // all ratings as a seller
    int buyerLevel = 0;       // buyer credit
    long long buyerScore = 0; // buyer credit score
    long long sid = 0;        // the seller's shop
    long long shopCid = 0;
    std::string shopTitle;
    std::string shopDesc;
    std::string shopBulletin;
    std::string shopCreated;
    std::string shopModified;
    int shopCommissionRate = 0; // hundredths of a percent

    // A mall shop, as today's answers tell (user_type 1): a flagship or specialty store.
    bool IsMall() const;
};

struct Item
{
    long long iid = 0;
    std::string title;
    std::string_view kind; // what it is (连衣裙, 蛋白粉 ...); empty for the hostile sellers' items
    std::size_t seller = 0; // index into Sellers()
    long long cid = 0;      // the leaf category it is listed in
    long long topCid = 0;   // that category's top-level category
    long long priceCents = 0;
    int commissionRate = 0; // hundredths of a percent: 550 is 5.5 %
    long long commissionNum = 0;

    long long CommissionCents() const { return priceCents * commissionRate / 10000; }

    long long CommissionVolumeCents() const { return CommissionCents() * commissionNum; }

    // The coupon today's answers offer with a quarter of the items: a tenth of the price in
    // whole yuan, one yuan at least; 0 for an item without one.
    long long CouponCents() const;
};

// The sandbox's marketplace: categories, sellers with their shops, and items, generated from a
// fixed seed so that every start offers the same catalogue. Read-only after construction, so
// any number of request threads may read it at once.
class Catalogue
{
public:
    // hostileSellers adds sellers whose nicks, locations and item titles hold markup and URL
    // syntax; their items come first in the default order and have the most commissions.
    explicit Catalogue(bool hostileSellers = false);

    std::vector<const Category *> TopLevel() const;
    std::vector<const Category *> ChildrenOf(long long cid) const;
    const Category *FindCategory(long long cid) const;

    const std::vector<Category> &Categories() const { return m_categories; }

    const std::vector<Seller> &Sellers() const { return m_sellers; }

    const Seller *FindSellerByNick(std::string_view nick) const;
    const Seller *FindSellerBySid(long long sid) const;
    const Seller *FindSellerByUserId(long long userId) const;

    const std::vector<Item> &Items() const { return m_items; }

    const Item *FindItem(long long iid) const;

    const Seller &SellerOf(const Item &item) const { return m_sellers[item.seller]; }

private:
    void AddCategories();
    void AddHostileSellers();
    void AddSellers();
    void AddItems();
    void IndexSellersAndItems();

    std::vector<Category> m_categories;
    std::vector<Seller> m_sellers;
    std::vector<Item> m_items;
    std::unordered_map<long long, std::size_t> m_categoryByCid;
    std::unordered_map<std::string, std::size_t> m_sellerByNick;
    std::unordered_map<long long, std::size_t> m_sellerBySid;
    std::unordered_map<long long, std::size_t> m_sellerByUserId;
    std::unordered_map<long long, std::size_t> m_itemByIid;
};

} // namespace velmora
