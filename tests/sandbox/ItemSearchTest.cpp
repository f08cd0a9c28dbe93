#include "sandbox/Catalogue.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// The sandbox's catalogue comes from a fixed seed, so a second copy knows every item it answers.
class ItemSearchTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sandbox = new SandboxServer(QuietOptions());
        s_catalogue = new Catalogue();
    }

    static void TearDownTestSuite()
    {
        delete s_sandbox;
        delete s_catalogue;
    }

    static std::vector<TaobaokeItemInfo> Page(TaobaokeItemConditions conditions)
    {
        return SearchPage(*s_sandbox, conditions);
    }

    static const Item &ItemOf(const TaobaokeItemInfo &row)
    {
        const Item *item = s_catalogue->FindItem(std::stoll(row.iid));
        EXPECT_NE(item, nullptr) << row.iid;
        return *item;
    }

    static const Seller &SellerOf(const TaobaokeItemInfo &row)
    {
        return s_catalogue->SellerOf(ItemOf(row));
    }

    static long long Cents(const std::string &price)
    {
        const auto dot = price.find('.');
        return std::stoll(price.substr(0, dot)) * 100 + std::stoll(price.substr(dot + 1));
    }

    static SandboxServer *s_sandbox;
    static Catalogue *s_catalogue;
};

SandboxServer *ItemSearchTest::s_sandbox = nullptr;
Catalogue *ItemSearchTest::s_catalogue = nullptr;

TaobaokeItemConditions AllCategories(const std::string &pageNo = "1")
{
    TaobaokeItemConditions conditions;
    conditions.cid = "0";
    conditions.page_no = pageNo;
    conditions.sort = "commissionNum_desc";
    return conditions;
}

TEST_F(ItemSearchTest, PagesHoldFortyDistinctItemsAndTheSameTotal)
{
    const auto first = Page(AllCategories("1"));
    const auto second = Page(AllCategories("2"));
    ASSERT_EQ(first.size(), 40u);
    ASSERT_EQ(second.size(), 40u);
    std::set<std::string> iids;
    for (const auto &row : first) {
        iids.insert(row.iid);
    }
    for (const auto &row : second) {
        EXPECT_FALSE(iids.contains(row.iid)) << row.iid;
    }
    EXPECT_EQ(first.front().total_results, std::to_string(s_catalogue->Items().size()));
    EXPECT_EQ(second.back().total_results, first.front().total_results);
    EXPECT_GE(s_catalogue->Items().size(), 5000u);
}

TEST_F(ItemSearchTest, TheLastPageHoldsTheRestAndAPageBeyondItIsEmpty)
{
    TaobaokeItemConditions conditions;
    conditions.keyword = "手机";
    const auto firstPage = Page(conditions);
    ASSERT_FALSE(firstPage.empty());
    const long long total = std::stoll(firstPage.front().total_results);
    ASSERT_GT(total, 40);
    const long long lastPage = (total + 39) / 40;
    conditions.page_no = std::to_string(lastPage);
    EXPECT_EQ(static_cast<long long>(Page(conditions).size()), total - (lastPage - 1) * 40);
    conditions.page_no = std::to_string(lastPage + 1);
    EXPECT_TRUE(Page(conditions).empty());
}

TEST_F(ItemSearchTest, KeywordWordsAreAllInEveryTitle)
{
    TaobaokeItemConditions conditions;
    conditions.keyword = "正品 手机";
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    for (const auto &row : rows) {
        EXPECT_NE(row.title.find("手机"), std::string::npos) << row.title;
        EXPECT_NE(row.title.find("正品"), std::string::npos) << row.title;
        EXPECT_EQ(row.title, ItemOf(row).title) << "highlight markup is stripped back to the title";
    }
}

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
        EXPECT_EQ(ItemOf(row).topCid, top->cid);
    }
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

struct AreaCase
{
    const char *name;
    const char *area;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const AreaCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class AreaTest : public ItemSearchTest, public testing::WithParamInterface<AreaCase>
{};

TEST_P(AreaTest, EverySellerIsInOneOfThePlaces)
{
    TaobaokeItemConditions conditions = AllCategories();
    conditions.area = GetParam().area;
    const auto rows = Page(conditions);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> places;
    for (std::string_view rest = GetParam().area; !rest.empty();) {
        const auto comma = rest.find(',');
        places.emplace(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    for (const auto &row : rows) {
        const Seller &seller = SellerOf(row);
        EXPECT_TRUE(places.contains(seller.state) || places.contains(seller.city))
                << seller.state << seller.city;
    }
}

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
        [](const testing::TestParamInfo<AreaCase> &caseInfo) {
            return std::string(caseInfo.param.name);
        });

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

TEST_F(ItemSearchTest, PriceAndCreditRangesBoundEveryItem)
{
    TaobaokeItemConditions conditions = AllCategories();
    conditions.start_price = "100";
    conditions.end_price = "500";
    conditions.start_credit = "1diamond";
    conditions.end_credit = "5diamond";
    const auto rows = Page(conditions);
    ASSERT_EQ(rows.size(), 40u);
    for (const auto &row : rows) {
        EXPECT_GE(Cents(row.price), 10000);
        EXPECT_LE(Cents(row.price), 50000);
        EXPECT_GE(SellerOf(row).level, 6);
        EXPECT_LE(SellerOf(row).level, 10);
    }
}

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
    const Item &item = s_catalogue->Items().front();
    const std::string rate = std::to_string(item.commissionRate);
    const std::string num = std::to_string(item.commissionNum);
    ASSERT_GT(item.commissionRate, 100);
    ASSERT_GT(item.commissionNum, 0);

    struct Case
    {
        const char *label;
        std::string startRate, endRate, startNum, endNum;
    };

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
        const auto dot = text.find('.');
        if (dot == std::string::npos) {
            return std::stoll(text) * 100;
        }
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
        ASSERT_FALSE(rows.empty()) << c.label << ": the chosen item matches";
        for (const auto &row : rows) {
            const long long rowRate = Cents(row.commission_rate);
            const long long rowNum = std::stoll(row.commission_num);
            EXPECT_TRUE(c.startRate.empty() || rowRate >= bound(c.startRate)) << c.label;
            EXPECT_TRUE(c.endRate.empty() || rowRate <= bound(c.endRate)) << c.label;
            EXPECT_TRUE(c.startNum.empty() || rowNum >= std::stoll(c.startNum)) << c.label;
            EXPECT_TRUE(c.endNum.empty() || rowNum <= std::stoll(c.endNum)) << c.label;
        }
    }
}

struct SortCase
{
    const char *key;
    std::function<long long(const Catalogue &, const Item &)> value;
    bool descending;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SortCase &testCase, std::ostream *out)
{
    *out << testCase.key;
}

class SortTest : public ItemSearchTest, public testing::WithParamInterface<SortCase>
{};

TEST_P(SortTest, TwoPagesAreInOrder)
{
    std::vector<long long> values;
    for (const char *pageNo : {"1", "2"}) {
        // A keyword leaves a few hundred items of every credit level and price.
        TaobaokeItemConditions conditions;
        conditions.keyword = "正品";
        conditions.page_no = pageNo;
        conditions.sort = GetParam().key;
        for (const auto &row : Page(conditions)) {
            values.push_back(GetParam().value(*s_catalogue, ItemOf(row)));
        }
    }
    ASSERT_EQ(values.size(), 80u);
    if (GetParam().descending) {
        EXPECT_TRUE(std::ranges::is_sorted(values, std::greater<>()));
    } else {
        EXPECT_TRUE(std::ranges::is_sorted(values));
    }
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
                         [](const testing::TestParamInfo<SortCase> &caseInfo) {
                             return std::string(caseInfo.param.key);
                         });

} // namespace
