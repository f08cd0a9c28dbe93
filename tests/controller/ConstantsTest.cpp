#include "controller/CategoryList.h"
#include "controller/SearchConstants.h"
#include "tests/controller/ExcludedCategoryNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmora {

namespace {

// The scripts that find the program's window look for this caption.
TEST(SearchConstantsTest, TheCaptionNamesTheProgramAndTheChatGroup)
{
    EXPECT_EQ(MakeWindowCaption("80726415"), "VelmoraV7.2 （购物交流群：80726415）");
}

TEST(SearchConstantsTest, SortKeysBySelection)
{
    const char *const expected[] = {"commissionNum_desc",
                                    "price_desc",
                                    "price_asc",
                                    "credit_desc",
                                    "commissionNum_desc",
                                    "commissionNum_asc"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SortKeyAt(i), expected[i]) << i;
    }
    EXPECT_EQ(SortKeyAt(-1), "");
    EXPECT_EQ(SortKeyAt(6), "");
}

TEST(SearchConstantsTest, AreaByLocationSelection)
{
    struct Case
    {
        int index;
        const char *text;
        const char *area;
    };

    for (const Case &c : {
                 Case{0, "所有地区", ""},
                 Case{1, "江浙沪", "江苏,浙江,上海"},
                 Case{2, "珠三角", "广州,深圳,中山,珠海,佛山,东莞,惠州"},
                 Case{3, "港澳台", "香港,澳门,台湾"},
                 Case{4,
                      "海外",
                      "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,"
                      "西班牙,俄罗斯,泰国,印度,荷兰,新加坡,其它国家"},
                 Case{5, "北京", "北京"},
                 Case{62, "浙江", "浙江"},
                 Case{-1, "", ""},
         }) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(AreaFor(c.index, c.text), c.area);
    }
}

TEST(SearchConstantsTest, CreditLevelsBySelection)
{
    EXPECT_EQ(CreditLevelAt(0), "1heart");
    EXPECT_EQ(CreditLevelAt(3), "4heart");
    EXPECT_EQ(CreditLevelAt(5), "1diamond");
    EXPECT_EQ(CreditLevelAt(10), "1crown");
    EXPECT_EQ(CreditLevelAt(15), "1goldencrown");
    EXPECT_EQ(CreditLevelAt(19), "5goldencrown");
    EXPECT_EQ(CreditLevelAt(20), "");
    EXPECT_EQ(CreditLevelAt(-1), "");
}

TEST(SearchConstantsTest, BadgeOnlyForDecimalLevelsOneToTwenty)
{
    const std::string base = "http://rank.example/newrank/";

    struct Case
    {
        const char *level;
        const char *image; // empty: no badge
    };

    for (const Case &c : {Case{"1", "b_red_1.gif"},
                          Case{"5", "b_red_5.gif"},
                          Case{"6", "s_blue_1.gif"},
                          Case{"11", "s_cap_1.gif"},
                          Case{"16", "s_crown_1.gif"},
                          Case{"20", "s_crown_5.gif"},
                          Case{"0", ""},
                          Case{"21", ""},
                          Case{"-1", ""},
                          Case{"", ""},
                          Case{"abc", ""},
                          Case{"5a", ""},
                          Case{" 5", ""},
                          Case{"+5", ""},
                          Case{"99999999999999999999", ""}}) {
        SCOPED_TRACE(c.level);
        const std::string image = c.image;
        EXPECT_EQ(BadgeUrlForLevel(base, c.level), image.empty() ? "" : base + image);
    }
}

// The tree's first node searches every category; each node's id reaches the gateway as it is.
TEST(CategoryListTest, DesignTimeNodesHaveDistinctIdsAndNoneIsExcluded)
{
    ASSERT_FALSE(kDesignTimeCategories.empty());
    EXPECT_EQ(kDesignTimeCategories[0].id, 0);
    std::set<std::int64_t> ids;
    for (const CategoryEntry &entry : kDesignTimeCategories) {
        ids.insert(entry.id);
        EXPECT_FALSE(IsExcludedCategory(entry.name)) << entry.name;
    }
    EXPECT_EQ(ids.size(), kDesignTimeCategories.size());
}

TEST(CategoryListTest, ExactlyTheSixNamesAreExcluded)
{
    for (const std::string &name : kExcludedCategoryNames) {
        EXPECT_TRUE(IsExcludedCategory(name)) << name;
    }
    // Compared exactly: no part, no blank, no other case.
    for (const char *name : {"网络游戏点卡 ", " 网络游戏点卡", "网络游戏", "腾讯qq专区", ""}) {
        EXPECT_FALSE(IsExcludedCategory(name)) << name;
    }
}

TEST(CategoryListTest, CategoryIdsAreStrictDecimal)
{
    EXPECT_EQ(ParseCategoryId("0"), 0);
    EXPECT_EQ(ParseCategoryId("50014811"), 50014811);
    EXPECT_EQ(ParseCategoryId("9223372036854775807"), INT64_MAX);
    for (const char *text : {"", "abc", "12a", " 12", "12 ", "+1", "0x10", "9223372036854775808"}) {
        EXPECT_FALSE(ParseCategoryId(text)) << text;
    }
}

} // namespace

} // namespace velmora
