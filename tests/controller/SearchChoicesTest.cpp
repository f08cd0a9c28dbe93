// What a search sends for the entry chosen in each list of the window (sort order, place, seller
// credit), through the main window's logic to the sandbox's gateway of 2010.

#include "tests/controller/SandboxFormTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velmora {

namespace {

class SearchChoicesTest : public SandboxFormTest
{
protected:
    // The parameters of the item search a click on the search button sends after `choose`.
    std::map<std::string, std::string> SearchAfter(const std::function<void()> &choose)
    {
        const std::size_t before = RequestsOf(kItemSearch).size();
        choose();
        form->Button1Click();
        EXPECT_TRUE(WaitIdle());
        const std::vector<RecordedRequest> searches = RequestsOf(kItemSearch);
        EXPECT_EQ(searches.size(), before + 1);
        return searches.empty() ? std::map<std::string, std::string>{} : searches.back().params;
    }

    // The value sent under the name, or "(absent)".
    static std::string Sent(const std::map<std::string, std::string> &params,
                            const std::string &name)
    {
        const auto found = params.find(name);
        return found == params.end() ? "(absent)" : found->second;
    }
};

TEST_F(SearchChoicesTest, EachSortEntrySendsItsSortKey)
{
    StartAndSearch();

    const struct
    {
        int index;
        const char *sort;
    } cases[] = {
            {0, "commissionNum_desc"},
            {1, "price_desc"},
            {2, "price_asc"},
            {3, "credit_desc"},
            {4, "commissionNum_desc"},
            {5, "commissionNum_asc"},
            {-1, "(absent)"}, // no entry chosen
            {6, "(absent)"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const auto search = SearchAfter([&] { view.sortIndex = c.index; });
        EXPECT_EQ(Sent(search, "sort"), c.sort);
    }
}

// The first five places stand for groups of cities or countries; past them, the place's own text
// is sent.
TEST_F(SearchChoicesTest, EachPlaceSendsItsArea)
{
    StartAndSearch();

    const struct
    {
        int index;
        const char *text;
        const char *area;
    } cases[] = {
            {0, "所有地区", "(absent)"},
            {1, "江浙沪", "江苏,浙江,上海"},
            {2, "珠三角", "广州,深圳,中山,珠海,佛山,东莞,惠州"},
            {3, "港澳台", "香港,澳门,台湾"},
            {4,
             "海外",
             "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,"
             "泰国,印度,荷兰,新加坡,其它国家"},
            {5, "北京", "北京"},
            {62, "浙江", "浙江"},
            {-1, "", "(absent)"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const auto search = SearchAfter([&] {
            view.locationIndex = c.index;
            view.locationText = c.text;
        });
        EXPECT_EQ(Sent(search, "area"), c.area);
    }
}

TEST_F(SearchChoicesTest, EachCreditEntrySendsItsLevel)
{
    StartAndSearch();

    const struct
    {
        int lowest;
        int highest;
        const char *startCredit;
        const char *endCredit;
    } cases[] = {
            {0, 19, "1heart", "5goldencrown"},
            {3, 5, "4heart", "1diamond"},
            {10, 15, "1crown", "1goldencrown"},
            {4, 9, "5heart", "5diamond"},
            {14, 18, "5crown", "4goldencrown"},
            {-1, 20, "(absent)", "(absent)"}, // past either end of the lists
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.lowest) + "-" + std::to_string(c.highest));
        const auto search = SearchAfter([&] {
            view.lowestCreditIndex = c.lowest;
            view.highestCreditIndex = c.highest;
        });
        EXPECT_EQ(Sent(search, "start_credit"), c.startCredit);
        EXPECT_EQ(Sent(search, "end_credit"), c.endCredit);
    }
}

} // namespace

} // namespace velmora
