/*
 * Checks fixed values and strict parsers of the search controller. These are the window caption
 * built from the chat group, the badge image picked by a seller's level and the design-time
 * category list. The rest are the exact match of excluded category names and category ids, which
 * must be plain decimal within int64.
 */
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

// The cases give five images per group, and each group restarts at 1: level 5 is b_red_5.gif and 6
// is s_blue_1.gif. Zero, 21, signs, spaces, trailing letters and a value past int64 all give an
// empty string, not the bare base.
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
    // A set drops duplicates, so equal sizes mean no two nodes share an id.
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
    // INT64_MAX parses, while the next value up, in the list below, gives no value, as do blanks,
    // signs and hex.
    EXPECT_EQ(ParseCategoryId("9223372036854775807"), INT64_MAX);
    for (const char *text : {"", "abc", "12a", " 12", "12 ", "+1", "0x10", "9223372036854775808"}) {
        EXPECT_FALSE(ParseCategoryId(text)) << text;
    }
}

} // namespace

} // namespace velmora
