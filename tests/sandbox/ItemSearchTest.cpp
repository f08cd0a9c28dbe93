/*
 * Checks the sandbox's item search, called through the item client, against a separately built
 * catalogue copy. One sandbox and one catalogue are created per suite and shared by every test.
 * Each test builds search conditions, fetches pages with Page, and maps each returned row back to
 * its catalogue item and seller by iid. It then checks paging, totals, keyword, category, area,
 * price, credit and commission filters, sort order and plausible prices. Area and sort cases run
 * as parameterized suites named through CaseNames.
 */
#include "sandbox/Catalogue.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// The sandbox's catalogue comes from a fixed seed, so a second copy knows every item it answers.
class ItemSearchTest : public testing::Test
{
protected:
    // Runs once before the suite's first test, so every test and every parameterized case shares
    // the same server and catalogue instead of starting a server per test.
    static void SetUpTestSuite()
    {
        // QuietOptions turns request logging off, so test output holds only gtest's own lines.
        s_sandbox = new SandboxServer(QuietOptions());
        s_catalogue = new Catalogue();
    }

    // Deletes what SetUpTestSuite made once the suite's last test has finished.
    static void TearDownTestSuite()
    {
        delete s_sandbox;
        delete s_catalogue;
    }

    // Takes the conditions by value, and SearchPage fills in the credentials and nick itself, so
    // tests set only the search fields.
    static std::vector<TaobaokeItemInfo> Page(TaobaokeItemConditions conditions)
    {
        return SearchPage(*s_sandbox, conditions);
    }

    // Maps an answer row back to the catalogue item with the same numeric id, so checks compare
    // against catalogue data rather than the answer's own text.
    static const Item &ItemOf(const TaobaokeItemInfo &row)
    {
        // The iid arrives as a decimal string and is parsed with stoll before the lookup.
        const Item *item = s_catalogue->FindItem(std::stoll(row.iid));
        EXPECT_NE(item, nullptr) << row.iid;
        return *item;
    }

    // Resolves the row's item first, then asks the catalogue for that item's seller, which carries
    // the location and credit level the tests check.
    static const Seller &SellerOf(const TaobaokeItemInfo &row)
    {
        return s_catalogue->SellerOf(ItemOf(row));
    }

    // Every row of a page repeats the overall match count, so the first row is enough; an empty
    // page counts as 0 matches.
    static long long Total(const std::vector<TaobaokeItemInfo> &rows)
    {
        return rows.empty() ? 0 : std::stoll(rows.front().total_results);
    }

    // Turns a two-decimal price string into whole hundredths, so "275.40" becomes 275 * 100 + 40 =
    // 27540; the text must contain a dot and exactly two digits after it.
    static long long Cents(const std::string &price)
    {
        const auto dot = price.find('.');
        return std::stoll(price.substr(0, dot)) * 100 + std::stoll(price.substr(dot + 1));
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; stays null outside that window.
    static SandboxServer *s_sandbox;
    static Catalogue *s_catalogue;
};

SandboxServer *ItemSearchTest::s_sandbox = nullptr;
Catalogue *ItemSearchTest::s_catalogue = nullptr;

// Builds a search across all categories, sorted by commission number descending, on the page
// given; the page defaults to the first.
TaobaokeItemConditions AllCategories(const std::string &pageNo = "1")
{
    TaobaokeItemConditions conditions;
    // A cid of "0" asks for every category, as the first test's total equal to the whole
    // catalogue's size confirms.
    conditions.cid = "0";
    conditions.page_no = pageNo;
    conditions.sort = "commissionNum_desc";
    return conditions;
}

// Two consecutive pages must each hold 40 rows, share no iid, and report one total equal to the
// catalogue's item count.
TEST_F(ItemSearchTest, PagesHoldFortyDistinctItemsAndTheSameTotal)
{
    const auto first = Page(AllCategories("1"));
    const auto second = Page(AllCategories("2"));
    ASSERT_EQ(first.size(), 40u);
    ASSERT_EQ(second.size(), 40u);
    // Collects the first page's ids so any repeat on the second page is caught.
    std::set<std::string> iids;
    for (const auto &row : first) {
        iids.insert(row.iid);
    }
    for (const auto &row : second) {
        EXPECT_FALSE(iids.contains(row.iid)) << row.iid;
    }
    EXPECT_EQ(first.front().total_results, std::to_string(s_catalogue->Items().size()));
    EXPECT_EQ(second.back().total_results, first.front().total_results);
    // Requires at least 5000 items, so the all-category search spans far more than the two pages
    // checked.
    EXPECT_GE(s_catalogue->Items().size(), 5000u);
}

// The page count is a ceiling division: a total of 95 gives (95 + 39) / 40 = 3 pages, the third
// holding 95 - 2 * 40 = 15 rows.
TEST_F(ItemSearchTest, TheLastPageHoldsTheRestAndAPageBeyondItIsEmpty)
{
    TaobaokeItemConditions conditions;
    conditions.keyword = "手机";
    const auto firstPage = Page(conditions);
    ASSERT_FALSE(firstPage.empty());
    const long long total = std::stoll(firstPage.front().total_results);
    // More than 40 matches ensures there is at least a second page, so the last page differs from
    // the first.
    ASSERT_GT(total, 40);
    const long long lastPage = (total + 39) / 40;
    conditions.page_no = std::to_string(lastPage);
    EXPECT_EQ(static_cast<long long>(Page(conditions).size()), total - (lastPage - 1) * 40);
    conditions.page_no = std::to_string(lastPage + 1);
    // The page just past the last one must come back with no filled rows.
    EXPECT_TRUE(Page(conditions).empty());
}

// Words separated by a space must all appear in each title, in any order.
TEST_F(ItemSearchTest, KeywordWordsAreAllInEveryTitle)
{
    TaobaokeItemConditions conditions;
    conditions.keyword = "正品 手机";
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    for (const auto &row : rows) {
        EXPECT_NE(row.title.find("手机"), std::string::npos) << row.title;
        EXPECT_NE(row.title.find("正品"), std::string::npos) << row.title;
        // The answer's title must equal the catalogue title exactly, so markup added around
        // matched words must be removed before the row is returned.
        EXPECT_EQ(row.title, ItemOf(row).title) << "highlight markup is stripped back to the title";
    }
}

// Searching a top-level category must return only items under it, and its total must equal the sum
// of its sub-categories' totals.
TEST_F(ItemSearchTest, ATopLevelCategoryIncludesItsSubCategories)
{
    const Category *top = s_catalogue->FindCategory(50008165); // 童装/童鞋/孕妇装
    ASSERT_NE(top, nullptr);
    ASSERT_FALSE(top->children.empty());
    TaobaokeItemConditions conditions;
    conditions.cid = std::to_string(top->cid);
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    for (const auto &row : rows) {
        // topCid is the item's top-level category, so every row must sit beneath the category
        // searched.
        EXPECT_EQ(ItemOf(row).topCid, top->cid);
    }
    // Adds each child's total; an equal sum means each item of the top category is counted under
    // exactly one child.
    long long sum = 0;
    for (const long long child : top->children) {
        conditions.cid = std::to_string(child);
        const auto page = Page(conditions);
        for (const auto &row : page) {
            EXPECT_EQ(ItemOf(row).cid, child);
        }
        sum += page.empty() ? 0 : std::stoll(page.front().total_results);
    }
    EXPECT_EQ(std::stoll(rows.front().total_results), sum);
}

// One area filter case: a name used for the test's label and a comma-separated list of places.
struct AreaCase
{
    const char *name;
    const char *area;
};

// Names the case in test output instead of dumping its bytes.

class AreaTest : public ItemSearchTest, public testing::WithParamInterface<AreaCase>
{};

// Every seller on the first page must be located in one of the case's places, matched by either
// province or city.
TEST_P(AreaTest, EverySellerIsInOneOfThePlaces)
{
    TaobaokeItemConditions conditions = AllCategories();
    conditions.area = GetParam().area;
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> places;
    // Splits the list at commas: "江苏,浙江,上海" yields three places; once no comma is left the
    // remainder becomes the last place and the loop ends.
    for (std::string_view rest = GetParam().area; !rest.empty();) {
        const auto comma = rest.find(',');
        places.emplace(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    for (const auto &row : rows) {
        const Seller &seller = SellerOf(row);
        // A place may be either a province or a city, so both seller fields are checked against
        // the set.
        EXPECT_TRUE(places.contains(seller.state) || places.contains(seller.city))
                << seller.state << seller.city;
    }
}

// ByName labels each case with its name field in test output.
INSTANTIATE_TEST_SUITE_P(
        Places,
        AreaTest,
        testing::Values(AreaCase{"JiangZheHu", "江苏,浙江,上海"},
                        AreaCase{"PearlRiverDelta", "广州,深圳,中山,珠海,佛山,东莞,惠州"},
                        AreaCase{"HongKongMacaoTaiwan", "香港,澳门,台湾"},
                        AreaCase{"Abroad",
                                 "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,"
                                 "意大利,西班牙,俄罗斯,泰国,印度,荷兰,新加坡,其它国家"},
                        AreaCase{"City", "北京"},
                        AreaCase{"Province", "黑龙江"}),
        CaseNames::ByName());

// Each single place, cities and provinces alike, must find at least one seller on its own.
TEST_F(ItemSearchTest, EverySinglePlaceOfTheLocationListHasSellers)
{
    const char *places[] = {
            "北京",   "香港", "上海", "杭州", "广州", "深圳", "南京", "武汉",   "天津", "成都",
            "哈尔滨", "重庆", "宁波", "无锡", "济南", "苏州", "温州", "青岛",   "沈阳", "福州",
            "西安",   "长沙", "合肥", "南宁", "南昌", "郑州", "厦门", "大连",   "常州", "石家庄",
            "东莞",   "安徽", "福建", "甘肃", "广东", "广西", "贵州", "海南",   "河北", "黑龙江",
            "河南",   "湖北", "湖南", "江苏", "江西", "吉林", "辽宁", "内蒙古", "宁夏", "青海",
            "山东",   "山西", "陕西", "四川", "新疆", "西藏", "云南", "浙江"};
    for (const char *place : places) {
        TaobaokeItemConditions conditions = AllCategories();
        conditions.area = place;
        EXPECT_FALSE(Page(conditions).empty()) << place;
    }
}

// Price bounds are whole units, so 100 and 500 become 10000 and 50000 hundredths; the credit names
// given must map to seller levels 6 through 10.
TEST_F(ItemSearchTest, PriceAndCreditRangesBoundEveryItem)
{
    TaobaokeItemConditions conditions = AllCategories();
    conditions.start_price = "100";
    conditions.end_price = "500";
    conditions.start_credit = "1diamond";
    conditions.end_credit = "5diamond";
    const auto rows = Page(conditions);
    // A full page of 40 shows the combined bounds still leave plenty of matches to check.
    ASSERT_EQ(rows.size(), 40u);
    for (const auto &row : rows) {
        EXPECT_GE(Cents(row.price), 10000);
        EXPECT_LE(Cents(row.price), 50000);
        EXPECT_GE(SellerOf(row).level, 6);
        EXPECT_LE(SellerOf(row).level, 10);
    }
}

// Equal start and end credit names must select just that level, which the test expects to be level
// 18 for this name.
TEST_F(ItemSearchTest, ACreditRangeOfOneLevelFindsOnlyThatLevel)
{
    TaobaokeItemConditions conditions = AllCategories();
    conditions.start_credit = "3goldencrown";
    conditions.end_credit = "3goldencrown";
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    for (const auto &row : rows) {
        EXPECT_EQ(SellerOf(row).level, 18);
    }
}

// The commission bounds read like the answer's own fields: a rate bound of "2750" or "2750.00"
// keeps an item whose answer says "2750.00".
TEST_F(ItemSearchTest, CommissionBoundsUseTheAnswersUnits)
{
    // The catalogue's first item is the probe, so every case below must at least find that item.
    const Item &item = s_catalogue->Items().front();
    const std::string rate = std::to_string(item.commissionRate);
    const std::string num = std::to_string(item.commissionNum);
    // A rate above 100 keeps the range case's lower bound, rate minus 100, positive, and a
    // positive number keeps number minus 1 from going negative.
    ASSERT_GT(item.commissionRate, 100);
    ASSERT_GT(item.commissionNum, 0);

    struct Case
    {
        const char *label;
        std::string startRate, endRate, startNum, endNum;
    };

    // Covers whole and decimal bound texts, one-sided bounds, ranges and a rate with a number at
    // once; an empty string leaves that bound unset.
    const Case cases[] = {
            {"one rate, whole", rate, rate, "", ""},
            {"one rate, two decimals", rate + ".00", rate + ".00", "", ""},
            {"one rate, one decimal", rate + ".0", rate, "", ""},
            {"rate range",
             std::to_string(item.commissionRate - 100) + ".50",
             std::to_string(item.commissionRate + 100),
             "",
             ""},
            {"lower rate bound only", rate, "", "", ""},
            {"upper rate bound only", "", rate, "", ""},
            {"one number", "", "", num, num},
            {"number range", "", "", std::to_string(item.commissionNum - 1), num},
            {"rate and number", rate, rate, num, num},
    };
    // A bound in hundredths of the answer's unit, as the answer's "2750.00" is 275000.
    const auto bound = [](std::string text) {
        // With no dot, the text is whole units: "2750" becomes 2750 * 100 = 275000.
        const auto dot = text.find('.');
        if (dot == std::string::npos) {
            return std::stoll(text) * 100;
        }
        // Pads or trims the decimals to exactly two so Cents can read them: "2750.0" becomes
        // "2750.00" and then 275000, and "2650.50" becomes 265050.
        text.resize(dot + 3, '0');
        return Cents(text);
    };
    for (const auto &c : cases) {
        TaobaokeItemConditions conditions = AllCategories();
        conditions.start_commissionRate = c.startRate;
        conditions.end_commissionRate = c.endRate;
        conditions.start_commissionNum = c.startNum;
        conditions.end_commissionNum = c.endNum;
        const auto rows = Page(conditions);
        // The probe item satisfies every case's bounds, so an empty page would mean the filter
        // dropped it.
        ASSERT_FALSE(rows.empty()) << c.label << ": the chosen item matches";
        for (const auto &row : rows) {
            const long long rowRate = Cents(row.commission_rate);
            const long long rowNum = std::stoll(row.commission_num);
            // The rate in the answer has two decimals, so Cents and bound put both sides in
            // hundredths before comparing.
            EXPECT_TRUE(c.startRate.empty() || rowRate >= bound(c.startRate)) << c.label;
            EXPECT_TRUE(c.endRate.empty() || rowRate <= bound(c.endRate)) << c.label;
            // Commission numbers are compared as whole numbers with no unit change.
            EXPECT_TRUE(c.startNum.empty() || rowNum >= std::stoll(c.startNum)) << c.label;
            EXPECT_TRUE(c.endNum.empty() || rowNum <= std::stoll(c.endNum)) << c.label;
        }
    }
}

// One sort key: the name is passed as the sort condition, the function reads the sorted quantity
// from the catalogue, and the flag gives the expected direction.
struct SortCase
{
    const char *name; // the sort key, which also names the case
    std::function<long long(const Catalogue &, const Item &)> value;
    bool descending;
};

// Names the case in test output instead of dumping its bytes.

class SortTest : public ItemSearchTest, public testing::WithParamInterface<SortCase>
{};

// Joins two consecutive pages so the order must also hold across the page boundary, not just
// within each page.
TEST_P(SortTest, TwoPagesAreInOrder)
{
    std::vector<long long> values;
    for (const char *pageNo : {"1", "2"}) {
        // A keyword leaves a few hundred items of every credit level and price.
        TaobaokeItemConditions conditions;
        conditions.keyword = "正品";
        conditions.page_no = pageNo;
        conditions.sort = GetParam().name;
        for (const auto &row : Page(conditions)) {
            values.push_back(GetParam().value(*s_catalogue, ItemOf(row)));
        }
    }
    // Both pages must be full, 40 rows each.
    ASSERT_EQ(values.size(), 80u);
    if (GetParam().descending) {
        EXPECT_TRUE(std::ranges::is_sorted(values, std::greater<>()));
    } else {
        EXPECT_TRUE(std::ranges::is_sorted(values));
    }
    // Different first and last values rule out a sequence that is sorted only because all its
    // values are equal.
    EXPECT_NE(values.front(), values.back());
}

long long PriceOf(const Catalogue &, const Item &item)
{
    return item.priceCents;
}

long long CommissionNumOf(const Catalogue &, const Item &item)
{
    return item.commissionNum;
}

// Credit is the seller's level, so it is read through the item's seller, not from the item.
long long CreditOf(const Catalogue &catalogue, const Item &item)
{
    return catalogue.SellerOf(item).level;
}

INSTANTIATE_TEST_SUITE_P(Keys,
                         SortTest,
                         testing::Values(SortCase{"commissionNum_desc", CommissionNumOf, true},
                                         SortCase{"commissionNum_asc", CommissionNumOf, false},
                                         SortCase{"price_desc", PriceOf, true},
                                         SortCase{"price_asc", PriceOf, false},
                                         SortCase{"credit_desc", CreditOf, true},
                                         SortCase{"credit_asc", CreditOf, false}),
                         CaseNames::ByName());

// Pairs a top-level category id with a word meant to match items of that category alone.
struct CommonWord
{
    long long cid;
    const char *word;
};

// For every top-level category, a word that a shopper looking for its goods would type.
const CommonWord kCommonWords[] = {
        {14, "单反相机"},       // 数码相机/摄像机/摄影器材
        {50008090, "移动电源"}, // 3C数码配件市场
        {50012164, "移动硬盘"}, // 闪存卡/U盘/移动存储
        {50007218, "硒鼓"},     // 办公设备/文具/耗材
        {21, "保鲜"},           // 居家日用/厨房餐饮/卫浴洗浴
        {50008163, "四件套"},   // 家纺/床品/地毯/布艺
        {2128, "十字绣"},       // 时尚家饰/工艺品/十字绣
        {35, "奶粉"},           // 奶粉/辅食/营养品
        {50014812, "纸尿裤"},   // 尿片/洗护/喂哺等用品
        {50005998, "婴儿推车"}, // 益智玩具/早教/童车床/出行
        {50008165, "孕妇"},     // 童装/童鞋/孕妇装
        {50002766, "铁观音"},   // 食品/茶叶/零食/特产
        {50012472, "蛋白粉"},   // 保健食品
        {1201, "录音笔"},       // MP3/MP4/iPod/录音笔
        {1512, "智能手机"},     // 手机
        {50012081, "双卡双待"}, // 国货精品手机
        {50002768, "剃须刀"},   // 个人护理/保健/按摩器材
        {11, "显卡"},           // 电脑硬件/台式整机/网络设备
        {1101, "上网本"},       // 笔记本电脑
        {50010728, "瑜伽"},     // 运动/瑜伽/健身/球迷用品
        {50013886, "帐篷"},     // 户外/登山/野营/旅行用品
        {50011699, "运动套装"}, // 运动服/运动包/颈环配件
        {50010388, "跑步鞋"},   // 运动鞋
        {20, "游戏手柄"},       // 电玩/配件/游戏/攻略
        {25, "毛绒玩具"},       // 玩具/模型/娃娃/人偶
        {23, "纪念币"},         // 古董/邮币/字画/收藏
        {50008164, "茶几"},     // 家具/家具定制/宜家代购
        {50007216, "多肉"},     // 鲜花速递/蛋糕配送/园艺花艺
        {26, "汽车"},           // 汽车/配件/改装/摩托/自行车
        {27, "吸顶灯"},         // 装潢/灯具/五金/安防/卫浴
        {50005700, "机械表"},   // 品牌手表/流行手表
        {50010788, "睫毛膏"},   // 彩妆/香水/美发/工具
        {50011740, "皮鞋"},     // 流行男鞋
        {16, "连衣裙"},         // 女装/女士精品
        {34, "吉他"},           // 音乐/影视/明星/乐器
        {50006843, "高跟鞋"},   // 女鞋
        {30, "夹克"},           // 男装
        {1625, "文胸"},         // 女士内衣/男士内衣/家居服
        {50010404, "领带"},     // 服饰配件/皮带/帽子/围巾
        {50011397, "钻戒"},     // 珠宝/钻石/翡翠/黄金
        {28, "太阳镜"},         // ZIPPO/瑞士军刀/眼镜
        {33, "小说"},           // 书籍/杂志/报纸
        {29, "狗粮"},           // 宠物/宠物食品及用品
        {2813, "避孕套"},       // 成人用品/避孕用品/情趣内衣
        {50011150, "闲置"},     // 其它
        {50011949, "出境游"},   // 旅游度假/打折机票/特惠酒店
        {50011972, "液晶电视"}, // 影音电器
        {1801, "面膜"},         // 美容护肤/美体/精油
        {50006842, "钱包"},     // 箱包皮具/热销女包/男包
        {50012082, "电饭煲"},   // 厨房电器
        {50012100, "加湿器"},   // 生活电器
        {50008075, "电影票"},   // 演出/旅游/吃喝玩乐折扣券
        {50013864, "耳钉"},     // 饰品/流行首饰/时尚饰品新
        {50014811, "杀毒软件"}, // 网店/网络服务/个性定制/软件
        {40, "QQ会员"},         // 腾讯QQ专区
        {50008907, "代练"},     // 网游装备/游戏币/帐号/代练
        {50003316, "手机号码"}, // IP卡/网络电话/手机号码
        {99, "点卡"},           // 网络游戏点卡
        {50004958, "话费"},     // 移动/联通/小灵通充值中心
        {50018004, "世博"},     // 世博会特许商品
};

// Every match of the word, on any page, is in the category: the search over all categories finds
// as many as the search within it.
TEST_F(ItemSearchTest, ACommonWordOfEveryCategoryFindsItemsOfThatCategoryOnly)
{
    // Each word, searched across all categories, must return items of its own category only, and
    // searching within that category must report the same total.
    for (const CommonWord &common : kCommonWords) {
        SCOPED_TRACE(common.word);
        TaobaokeItemConditions conditions;
        conditions.keyword = common.word;
        conditions.cid = "0";
        const auto everywhere = Page(conditions);
        ASSERT_FALSE(everywhere.empty());
        for (const auto &row : everywhere) {
            // Only the first page is checked row by row; the equal totals below cover the pages
            // not fetched.
            EXPECT_EQ(ItemOf(row).topCid, common.cid) << row.title;
        }
        conditions.cid = std::to_string(common.cid);
        // If the word matched items elsewhere, the all-category total would be larger than the
        // total within the category.
        EXPECT_EQ(Total(Page(conditions)), Total(everywhere));
    }
}

// Asks the category client, not the item search, for each top category's children and checks they
// have distinct, non-empty names.
TEST_F(ItemSearchTest, TheSubCategoriesOfACategoryCarryDistinctNames)
{
    ClientRecords records = RecordsFor(*s_sandbox);
    std::size_t withChildren = 0;
    for (const Category *top : s_catalogue->TopLevel()) {
        if (top->children.empty()) {
            continue;
        }
        SCOPED_TRACE(top->name);
        ++withChildren;
        records.catsConditions.parent_cid = std::to_string(top->cid);
        TTaobaoCats client;
        const ATaobaoCatsInfo *rows = nullptr;
        // Query returns 1 on success and points rows at the answer's rows.
        ASSERT_EQ(client.Query(records.catsConditions, {}, records.catsName, {}, rows), 1);
        std::set<std::string> names;
        std::size_t count = 0;
        for (const TaobaoCatsInfo &row : *rows) {
            // Rows with an empty cid are not counted as children and are not checked.
            if (!row.cid.empty()) {
                ++count;
                names.insert(row.name);
                EXPECT_FALSE(row.name.empty());
            }
        }
        EXPECT_GE(count, 3u);
        // Since the set drops duplicates, its size equals the count only when all child names
        // differ.
        EXPECT_EQ(names.size(), count);
    }
    // The catalogue is expected to hold 60 top-level categories, six of them childless, leaving
    // 54.
    EXPECT_EQ(withChildren, 54u) << "six top-level categories have no sub-categories";
}

// Expected whole-unit price bounds for a top-level category or one named sub-category.
struct PriceCase
{
    long long topCid;
    const char *kind; // a sub-category's name, or empty for the whole category
    long long lowestYuan;
    long long highestYuan;
};

// Prices a shopper would believe: bounds well outside which no item of the kind is sold.
const PriceCase kPriceCases[] = {
        {1512, "", 100, 10000},            // 手机
        {1101, "", 1000, 20000},           // 笔记本电脑
        {21, "抽纸", 1, 100},              // 居家日用: tissues
        {50007218, "中性笔", 1, 50},       // 办公: ball pens
        {50007218, "投影仪", 1000, 15000}, // 办公: projectors
        {50011397, "钻戒", 1000, 50000},   // 珠宝: diamond rings
        {50002766, "方便面", 1, 60},       // 食品: instant noodles
};

TEST_F(ItemSearchTest, PricesSuitTheKindOfItem)
{
    // For each case, the cheapest and dearest items of the chosen category must fall inside its
    // bounds.
    for (const PriceCase &c : kPriceCases) {
        SCOPED_TRACE(std::to_string(c.topCid) + " " + c.kind);
        long long cid = c.topCid;
        // Replaces the top id with the id of a child whose name equals kind; with an empty kind
        // the top category is searched.
        for (const Category *child : s_catalogue->ChildrenOf(c.topCid)) {
            cid = child->name == c.kind ? child->cid : cid;
        }
        // A non-empty kind that matched no child would leave cid unchanged, and the search would
        // silently cover the whole top category.
        ASSERT_TRUE(*c.kind == '\0' || cid != c.topCid) << "no such sub-category";
        TaobaokeItemConditions conditions;
        conditions.cid = std::to_string(cid);
        conditions.sort = "price_asc";
        const auto cheapest = Page(conditions);
        conditions.sort = "price_desc";
        const auto dearest = Page(conditions);
        ASSERT_FALSE(cheapest.empty());
        ASSERT_FALSE(dearest.empty());
        // The first row of an ascending sort is the lowest price and that of a descending sort the
        // highest, so the two rows bound all prices in the category.
        EXPECT_GE(Cents(cheapest.front().price), c.lowestYuan * 100);
        EXPECT_LE(Cents(dearest.front().price), c.highestYuan * 100);
    }
}

} // namespace

} // namespace velmora
