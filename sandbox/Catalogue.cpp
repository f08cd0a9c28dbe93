/*
 * Builds a fixed, reproducible sandbox catalogue of categories, sellers and items from seeded
 * random draws, then indexes it for lookups by id or nick. The constructor's order matters:
 * categories come first because shops and items draw from them, and the optional sellers with
 * hostile texts come before the ordinary ones so that their nicks are already taken and their
 * indices start at 0. The indexes are built last, over the finished vectors. Each stage seeds its
 * own generator, so adding the hostile sellers does not change the draws of the other stages.
 * Lookups return pointers into the vectors.
 */
#include "sandbox/Catalogue.h"

#include "common/CompilerWarnings.h"
#include "common/DecimalText.h"
#include "sandbox/CatalogueData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <stdexcept>
#include <tuple>

namespace velmora {

namespace {

constexpr std::uint64_t kSeed = 20100126;
constexpr std::size_t kSellerCount = 1000;
constexpr std::size_t kItemCount = 6000;
// Sub-categories are numbered upward from here, following the order of the top categories and
// their kinds.
constexpr long long kFirstSubCategoryCid = 50100001;

// Lower bounds of the seller credit score for the levels 1 to 20.
constexpr std::array<long long, 21> kLevelScores{
        4,     11,    41,     91,     151,    251,     501,     1001,    2001,     5001,    10001,
        20001, 50001, 100001, 200001, 500001, 1000001, 2000001, 5000001, 10000001, 20000001};

constexpr std::array<std::string_view, 6> kShopTitleTails{
        "的小店", "旗舰店", "精品屋", "专卖店", "数码城", "时尚馆"};

struct HostileSeller
{
    std::string_view nick;
    std::string_view state;
    std::string_view city;
    int level;
    std::string_view title;
};

// Texts that a page or a link must carry safely: non-ASCII, blanks, URL syntax and markup.
constexpr std::array<HostileSeller, 5> kHostileSellers{{
        {"张三", "浙江", "杭州", 12, "张三的小店 正品 女装 连衣裙"},
        {"Abc Shop", "上海", "上海", 7, "Abc Shop 精品 女装 & 配饰"},
        {"a/b&c?d#e%f", "北京", "北京", 3, "a/b&c?d#e%f 特价 女装"},
        {"<script>alert(1)</script>",
         "浙江",
         "<script>alert(1)</script>",
         15,
         "<script>alert(1)</script> 女装 特价"},
        {"\"><img src=x onerror=alert(1)>",
         "\"><img src=x onerror=alert(1)>",
         "杭州",
         20,
         "\"><img src=x onerror=alert(1)> 女装 包邮"},
}};

// Hostile items are listed in this top category's first sub-category, or in the top category
// itself when it has none.
constexpr long long kHostileCategory = 16;

// Every draw is derived from the 64-bit Mersenne Twister, whose output the language fixes, so
// the catalogue is the same on every machine.
class SeededRandom
{
public:
    explicit SeededRandom(std::uint64_t seed)
        : m_engine(seed)
    {}

    // Taking the raw output modulo the count, rather than a standard distribution whose results
    // vary between libraries, keeps picks the same everywhere; count must be at least 1.
    std::size_t Pick(std::size_t count) { return static_cast<std::size_t>(m_engine() % count); }

    long long Between(long long low, long long high)
    {
        // Both ends are included: Between(1, 12) takes the output modulo 12 and adds 1. high must
        // not be below low.
        const auto span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<long long>(m_engine() % span);
    }

    std::string_view From(std::span<const std::string_view> words)
    {
        return words[Pick(words.size())];
    }

private:
    std::mt19937_64 m_engine;
};

// The words of a blank-separated list.
std::vector<std::string_view> Words(std::string_view list)
{
    std::vector<std::string_view> words;
    while (!list.empty()) {
        // A run of blanks leaves an empty word at position 0, which is skipped; the last word,
        // with no blank after it, takes the rest. Example: "a  b" gives "a" and "b".
        const auto blank = list.find(' ');
        if (blank != 0) {
            words.push_back(list.substr(0, blank));
        }
        list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
    }
    return words;
}

std::string Date(SeededRandom &random, int firstYear, int lastYear)
{
    char text[32] = {};
    // Days stop at 28, so every month has that date.
    std::snprintf(text,
                  sizeof text,
                  "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  random.Between(firstYear, lastYear),
                  random.Between(1, 12),
                  random.Between(1, 28),
                  random.Between(0, 23),
                  random.Between(0, 59),
                  random.Between(0, 59));
    return text;
}

std::string LastVisit(SeededRandom &random)
{
    char text[32] = {};
    // A day from the 10th to the 26th of one fixed month, in the same format as Date.
    std::snprintf(text,
                  sizeof text,
                  "2010-01-%02lld %02lld:%02lld:%02lld",
                  random.Between(10, 26),
                  random.Between(0, 23),
                  random.Between(0, 59),
                  random.Between(0, 59));
    return text;
}

long long ScoreOfLevel(SeededRandom &random, int level)
{
    // Level 0 or below scores 0 to 3, under the lowest bound; level L otherwise draws from
    // kLevelScores[L-1] to one less than kLevelScores[L]. Example: level 3 gives 41 to 90. The
    // level must not exceed 20.
    if (level <= 0) {
        return random.Between(0, 3);
    }
    return random.Between(kLevelScores[level - 1], kLevelScores[level] - 1);
}

void FillCredit(SeededRandom &random, Seller &seller)
{
    seller.score = ScoreOfLevel(random, seller.level);
    // Good ratings are at least the score and the total is at least the good ones, each exceeding
    // the last by a small random amount: a score of 1000 adds 0 to 21 good ratings.
    seller.goodNum = seller.score + random.Between(0, seller.score / 50 + 1);
    seller.totalNum = seller.goodNum + random.Between(0, seller.goodNum / 30 + 1);
    // Buyer levels run from 0 to 7; level 0 takes the score below the lowest bound.
    seller.buyerLevel = static_cast<int>(random.Pick(8));
    seller.buyerScore = ScoreOfLevel(random, seller.buyerLevel);
}

void FillShop(SeededRandom &random, Seller &seller, std::size_t index)
{
    // The index times 100, plus a draw under 100, keeps sids distinct between sellers.
    seller.sid = 30000000 + static_cast<long long>(index) * 100 + random.Between(0, 99);
    const auto tops = TopCategories();
    const TopCategoryEntry &top = tops[random.Pick(tops.size())];
    seller.shopCid = top.cid;
    seller.shopTitle =
            seller.nick + std::string(kShopTitleTails[random.Pick(kShopTitleTails.size())]);
    seller.shopDesc = "诚信经营，主营" + std::string(top.name) + "，欢迎选购。";
    seller.shopBulletin = "欢迎光临" + seller.shopTitle + "，全场包邮！";
    seller.shopCreated = Date(random, 2004, 2009);
    seller.shopModified = LastVisit(random);
    // Commission rates are multiples of 50 from 100 to 3000.
    seller.shopCommissionRate = static_cast<int>(50 * random.Between(2, 60));
}

// GCC 12 at -O3 takes these std::string concatenations for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

Seller
MakeSeller(SeededRandom &random, std::string nick, const LocationEntry &location, std::size_t index)
{
    Seller seller;
    seller.nick = std::move(nick);
    seller.sex = random.Pick(2) == 0 ? "m" : "f";
    seller.state = location.state;
    seller.city = location.city;
    // The same scheme as sids, with 1000 slots per index, keeps user ids distinct.
    seller.userId = 100000000 + static_cast<long long>(index) * 1000 + random.Between(0, 999);
    seller.created = Date(random, 2003, 2009);
    seller.lastVisit = LastVisit(random);
    // Hostile sellers overwrite this level after the call.
    seller.level = static_cast<int>(random.Between(1, 20));
    return seller;
}

VELMORA_GCC_RESTORE

// A kind of item with the price range of its items.
struct Kind
{
    std::string_view name;
    long long lowestYuan = 0;
    long long highestYuan = 0;
};

// The kinds of a list such as "[1200-6000] 智能手机 [150-800] 老人手机".
std::vector<Kind> ParseKinds(std::string_view list)
{
    std::vector<Kind> kinds;
    // range carries over: each bracket sets the price range for every name after it, up to the
    // next bracket. Example: "[1200-6000] A B [150-800] C" gives A and B 1200 to 6000 yuan and C
    // 150 to 800.
    Kind range;
    for (const std::string_view word : Words(list)) {
        if (!word.starts_with('[')) {
            range.name = word;
            kinds.push_back(range);
            continue;
        }
        const auto dash = word.find('-');
        // substr(1, dash - 1) takes the digits between "[" and "-"; with no dash, npos - 1 takes
        // the rest, and the check on high still rejects the word.
        const auto low = WholeNumber(word.substr(1, dash - 1));
        const auto high = dash == std::string_view::npos || !word.ends_with(']')
                ? std::nullopt
                : WholeNumber(word.substr(dash + 1, word.size() - dash - 2));
        if (!low || !high || *low > *high) {
            throw std::logic_error("catalogue data: bad price range " + std::string(word));
        }
        range.lowestYuan = *low;
        range.highestYuan = *high;
    }
    // A name before any bracket would keep a zero range, so the list must begin with a bracket.
    if (kinds.empty() || kinds.front().highestYuan == 0) {
        throw std::logic_error("catalogue data: kinds without a price range: " + std::string(list));
    }
    return kinds;
}

// A price in cents within the kind's range, cheap ones more often than dear ones, as on any
// marketplace; whole numbers only, so that every machine draws the same prices.
long long Price(SeededRandom &random, const Kind &kind)
{
    constexpr std::array<long long, 3> kCents{0, 50, 90};
    const long long span = kind.highestYuan - kind.lowestYuan;
    // The smaller of two uniform draws leans toward the low end: a price in the lower half is
    // about three times as likely as one in the upper half.
    const long long yuan =
            kind.lowestYuan + std::min(random.Between(0, span), random.Between(0, span));
    // Only prices below the top get a fraction, so none exceed the range: for 150 to 800 yuan the
    // most is 80000 cents.
    return yuan * 100 + (yuan < kind.highestYuan ? kCents[random.Pick(kCents.size())] : 0);
}

// The words of a category's name: its parts between separators, and a part that begins with one
// of the marketplace's selling words also without it.
std::vector<std::string> NameWords(std::string_view name)
{
    // Separators are matched as byte strings, multi-byte ones included; the earliest in the
    // remaining name wins, and on a tie the one listed first.
    constexpr std::string_view kSeparators[] = {"/", "、", "，", ",", " "};
    std::vector<std::string> words;
    const auto add = [&](std::string_view word) {
        if (!word.empty() && std::ranges::find(words, word) == words.end()) {
            words.emplace_back(word);
        }
    };
    while (!name.empty()) {
        std::size_t cut = name.size();
        std::size_t separatorSize = 0;
        for (const std::string_view separator : kSeparators) {
            if (const auto at = name.find(separator); at < cut) {
                cut = at;
                separatorSize = separator.size();
            }
        }
        const std::string_view word = name.substr(0, cut);
        add(word);
        for (const std::string_view selling : CategorySellingWords()) {
            // The strict size test means a word that is only a selling word adds nothing new.
            if (word.size() > selling.size() && word.starts_with(selling)) {
                add(word.substr(selling.size()));
            }
        }
        name.remove_prefix(std::min(name.size(), cut + separatorSize));
    }
    return words;
}

// A category's words, split once.
struct CategoryWords
{
    std::vector<Kind> kinds;
    std::vector<std::string_view> brands;
    std::vector<std::string_view> attributes;
};

} // namespace

bool Category::NamedBy(std::string_view word) const
{
    return std::ranges::find(words, word) != words.end();
}

bool Seller::IsMall() const
{
    // FillShop picks these two tails out of six, so about a third of the shops count as mall
    // shops.
    return shopTitle.ends_with("旗舰店") || shopTitle.ends_with("专卖店");
}

long long Item::CouponCents() const
{
    // One item in four, those whose iid leaves 1 modulo 4, has a coupon worth a tenth of the price
    // rounded down to whole yuan, and at least 1 yuan. Example: 23450 cents gives 23 * 100 = 2300.
    if (iid % 4 != 1) {
        return 0;
    }
    return std::max(100LL, priceCents / 1000 * 100);
}

Catalogue::Catalogue(bool hostileSellers)
{
    AddCategories();
    // The cid index is built straight after the categories because AddHostileSellers finds its
    // category through it.
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        m_categoryByCid.emplace(m_categories[i].cid, i);
    }
    if (hostileSellers) {
        AddHostileSellers();
    }
    AddSellers();
    AddItems();
    IndexSellersAndItems();
}

void Catalogue::AddCategories()
{
    const auto tops = TopCategories();
    for (std::size_t i = 0; i < tops.size(); ++i) {
        Category top;
        top.cid = tops[i].cid;
        top.name = tops[i].name;
        top.sortOrder = static_cast<int>(i + 1);
        m_categories.push_back(std::move(top));
    }
    for (Category &top : m_categories) {
        top.words = NameWords(top.name);
    }
    long long nextCid = kFirstSubCategoryCid;
    // Top categories hold indices 0 to tops.size() - 1 in m_categories, so tops[i] and
    // m_categories[i] are the same category; sub-categories follow them.
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (tops[i].kindsAre != Kinds::SubCategories) {
            continue;
        }
        int sortOrder = 0;
        for (const Kind &kind : ParseKinds(tops[i].kinds)) {
            Category sub;
            sub.cid = nextCid++;
            sub.parentCid = tops[i].cid;
            sub.name = kind.name;
            sub.sortOrder = ++sortOrder;
            sub.words = NameWords(sub.name);
            // The parent is reached by index rather than by a held reference, because the
            // push_back on the next line may reallocate the vector.
            m_categories[i].children.push_back(sub.cid);
            m_categories.push_back(std::move(sub));
        }
    }
}

void Catalogue::AddHostileSellers()
{
    SeededRandom random(kSeed + 1);
    // kHostileCategory must be present in the category data.
    const Category &category = *FindCategory(kHostileCategory);
    const long long cid = category.children.empty() ? category.cid : category.children.front();
    for (std::size_t i = 0; i < kHostileSellers.size(); ++i) {
        const HostileSeller &hostile = kHostileSellers[i];
        Seller seller = MakeSeller(
                random, std::string(hostile.nick), {hostile.state, hostile.city}, kSellerCount + i);
        seller.level = hostile.level;
        FillCredit(random, seller);
        FillShop(random, seller, kSellerCount + i);
        m_sellers.push_back(std::move(seller));

        Item item;
        item.iid = 1900000000 + static_cast<long long>(i);
        item.title = hostile.title;
        // Hostile sellers are the first entries of m_sellers, so index i is the matching seller.
        item.seller = i;
        item.cid = cid;
        item.topCid = kHostileCategory;
        item.priceCents = 9900 + static_cast<long long>(i) * 1000;
        item.commissionRate = 1000;
        // The most commissions of all, so that they lead the default sort of every search.
        item.commissionNum = 100000 - static_cast<long long>(i);
        m_items.push_back(std::move(item));
    }
}

// GCC 12 at -O3 takes these std::string concatenations for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

void Catalogue::AddSellers()
{
    // Each stage seeds with kSeed plus its own offset (1, 2 or 3), so it draws its own sequence.
    SeededRandom random(kSeed + 2);
    const auto locations = Locations();
    // Hostile nicks are marked as taken first, so an ordinary seller's nick never repeats one of
    // them.
    std::unordered_map<std::string, bool> taken;
    for (const Seller &seller : m_sellers) {
        taken[seller.nick] = true;
    }
    for (std::size_t i = 0; i < kSellerCount; ++i) {
        std::string nick = std::string(random.From(NickHeads()))
                + std::string(random.From(NickTails())) + std::to_string(random.Between(1, 9999));
        // operator[] inserts false for a new nick; a repeat gets "_" and the loop index appended.
        if (taken[nick]) {
            nick += "_" + std::to_string(i);
        }
        taken[nick] = true;
        // The first sellers go round the location list, so every place has sellers.
        const LocationEntry &location =
                i < locations.size() ? locations[i] : locations[random.Pick(locations.size())];
        Seller seller = MakeSeller(random, std::move(nick), location, i);
        FillCredit(random, seller);
        FillShop(random, seller, i);
        m_sellers.push_back(std::move(seller));
    }
}

VELMORA_GCC_RESTORE

void Catalogue::AddItems()
{
    SeededRandom random(kSeed + 3);
    // Ordinary sellers follow any hostile ones, so items draw only from the last kSellerCount
    // sellers.
    const std::size_t firstSeller = m_sellers.size() - kSellerCount;
    const auto tops = TopCategories();
    std::vector<CategoryWords> categories;
    for (const TopCategoryEntry &top : tops) {
        categories.push_back({ParseKinds(top.kinds), Words(top.brands), Words(top.attributes)});
    }
    // Every kind gets one item first, so that no sub-category is empty; the rest go to random
    // categories, and within one to the kinds listed first (the most sought) far more often.
    std::vector<std::pair<std::size_t, std::size_t>> everyKind;
    for (std::size_t top = 0; top < categories.size(); ++top) {
        for (std::size_t kind = 0; kind < categories[top].kinds.size(); ++kind) {
            everyKind.emplace_back(top, kind);
        }
    }
    for (std::size_t i = 0; i < kItemCount; ++i) {
        std::size_t topIndex = 0;
        std::size_t kindIndex = 0;
        if (i < everyKind.size()) {
            std::tie(topIndex, kindIndex) = everyKind[i];
        } else {
            topIndex = random.Pick(tops.size());
            // Nested picks weight the early kinds: with 4 kinds, a bound from 1 to 4 is drawn
            // first, then a kind below it, so kind 0 has chance 1/4 × (1 + 1/2 + 1/3 + 1/4) ≈ 0.52
            // and kind 3 has 1/16.
            kindIndex = random.Pick(random.Pick(categories[topIndex].kinds.size()) + 1);
        }
        // topIndex addresses the right top category in m_categories only because AddCategories
        // placed the tops first, in the same order.
        const Category &top = m_categories[topIndex];
        const CategoryWords &words = categories[topIndex];
        const Kind &kind = words.kinds[kindIndex];

        std::string title = std::string(random.From(TitlePromotions())) + " "
                + std::string(random.From(words.brands)) + " "
                + std::string(random.From(words.attributes)) + std::string(kind.name) + " "
                + std::string(random.From(TitleStyles())) + " "
                + std::string(random.From(TitleQualities())) + " "
                + static_cast<char>('A' + random.Pick(26))
                + std::to_string(random.Between(100, 9999));

        Item item;
        // Ten ids per item index keep iids distinct, and all of them lie above the hostile items'
        // 1900000000 range.
        item.iid = 2000000000 + static_cast<long long>(i) * 10 + random.Between(0, 9);
        item.title = std::move(title);
        item.kind = kind.name;
        item.seller = firstSeller + random.Pick(kSellerCount);
        // An item of a category with sub-categories is listed in the one of its kind.
        item.cid = top.children.empty() ? top.cid : top.children[kindIndex];
        item.topCid = top.cid;
        item.priceCents = Price(random, kind);
        item.commissionRate = static_cast<int>(50 * random.Between(2, 60));
        // The product of two draws divided by 3000 ranges from 0 to 3000 and leans toward low
        // counts, far below the hostile items' counts near 100000.
        item.commissionNum = random.Between(0, 3000) * random.Between(0, 3000) / 3000;
        m_items.push_back(std::move(item));
    }
}

void Catalogue::IndexSellersAndItems()
{
    for (std::size_t i = 0; i < m_sellers.size(); ++i) {
        // emplace keeps the first entry on a duplicate key, so a repeated nick, sid or user id
        // would find the earlier seller.
        m_sellerByNick.emplace(m_sellers[i].nick, i);
        m_sellerBySid.emplace(m_sellers[i].sid, i);
        m_sellerByUserId.emplace(m_sellers[i].userId, i);
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_itemByIid.emplace(m_items[i].iid, i);
    }
}

std::vector<const Category *> Catalogue::TopLevel() const
{
    std::vector<const Category *> tops;
    for (const Category &category : m_categories) {
        // Only sub-categories get a parentCid in AddCategories, so 0 marks a top category.
        if (category.parentCid == 0) {
            tops.push_back(&category);
        }
    }
    return tops;
}

std::vector<const Category *> Catalogue::ChildrenOf(long long cid) const
{
    // A cid of 0 asks for the top level; an unknown cid gives an empty list.
    if (cid == 0) {
        return TopLevel();
    }
    std::vector<const Category *> children;
    if (const Category *parent = FindCategory(cid)) {
        for (const long long child : parent->children) {
            children.push_back(FindCategory(child));
        }
    }
    return children;
}

const Category *Catalogue::FindCategory(long long cid) const
{
    const auto found = m_categoryByCid.find(cid);
    return found == m_categoryByCid.end() ? nullptr : &m_categories[found->second];
}

const Seller *Catalogue::FindSellerByNick(std::string_view nick) const
{
    // The lookup builds a std::string from the view.
    const auto found = m_sellerByNick.find(std::string(nick));
    return found == m_sellerByNick.end() ? nullptr : &m_sellers[found->second];
}

const Seller *Catalogue::FindSellerBySid(long long sid) const
{
    const auto found = m_sellerBySid.find(sid);
    return found == m_sellerBySid.end() ? nullptr : &m_sellers[found->second];
}

const Seller *Catalogue::FindSellerByUserId(long long userId) const
{
    const auto found = m_sellerByUserId.find(userId);
    return found == m_sellerByUserId.end() ? nullptr : &m_sellers[found->second];
}

const Item *Catalogue::FindItem(long long iid) const
{
    const auto found = m_itemByIid.find(iid);
    return found == m_itemByIid.end() ? nullptr : &m_items[found->second];
}

} // namespace velmora
