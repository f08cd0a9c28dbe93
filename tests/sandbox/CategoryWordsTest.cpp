/*
 * Checks that a search for a word finds the items whose titles hold it and also every item of each
 * top-level category whose name holds it, under both sandbox dialects. The suite starts one
 * sandbox per dialect and one shared Catalogue once, before all cases. Each case pairs a dialect
 * with a word and counts the expected matches straight from the catalogue. It then compares that
 * count with the total the sandbox reports, and checks each item on the first page against the
 * same rule.
 */
#include "sandbox/Catalogue.h"
#include "sandbox/Links.h"
#include "tests/sandbox/TodayTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// One word to search for; name becomes part of the test's name.
struct WordCase
{
    const char *name;
    const char *word;
    // The top-level categories whose names hold the word; every item of theirs is found besides
    // the items whose titles hold it.
    std::set<long long> categories;
};

// An empty category set means only titles may match, as in the last two words, which are parts of
// names rather than whole words of them.
const WordCase kWords[] = {
        {"Tea", "茶叶", {50002766}},         // 食品/茶叶/零食/特产
        {"Luggage", "箱包皮具", {50006842}}, // 箱包皮具/热销女包/男包
        {"HandbagsAsNamed", "热销女包", {50006842}},
        {"Handbags", "女包", {50006842}},  // 热销女包 without its selling word
        {"MensShoes", "男鞋", {50011740}}, // 流行男鞋
        {"Watches", "手表", {50005700}},   // 品牌手表/流行手表
        {"Players", "iPod", {1201}},       // MP3/MP4/iPod/录音笔
        {"Hotels", "酒店", {50011949}},    // 旅游度假/打折机票/特惠酒店
        {"PartsOfTwo", "配件", {26, 20}},  // 汽车/配件/..., 电玩/配件/...
        {"PartOfAWord", "茶", {}},         // a part of a word is no word of a name
        {"SellingWordAlone", "热销", {}},
};

// Pairs a dialect with the label used in test names.
struct DialectCase
{
    const char *name;
    Dialect dialect;
};

// s_sandboxes is indexed by the dialect's integer value and has two slots, so each dialect listed
// here must convert to 0 or 1.
const DialectCase kDialects[] = {{"Of2010", Dialect::Of2010}, {"Today", Dialect::Today}};

class CategoryWordsTest : public testing::TestWithParam<std::tuple<DialectCase, WordCase>>
{
protected:
    // Runs once for the whole suite, so every dialect and word combination shares the same two
    // servers and catalogue.
    static void SetUpTestSuite()
    {
        for (const DialectCase &dialect : kDialects) {
            SandboxOptions options = QuietOptions();
            options.dialect = dialect.dialect;
            s_sandboxes[static_cast<int>(dialect.dialect)] = new SandboxServer(options);
        }
        s_catalogue = new Catalogue();
    }

    // Deletes the sandboxes and resets their slots; s_catalogue is deleted but keeps its old
    // pointer.
    static void TearDownTestSuite()
    {
        for (SandboxServer *&sandbox : s_sandboxes) {
            delete sandbox;
            sandbox = nullptr;
        }
        delete s_catalogue;
    }

    // The total and the first page of a search for the word, in the sandbox's own dialect.
    static std::pair<long long, std::vector<long long>> Search(Dialect dialect,
                                                               const std::string &word)
    {
        // Picks the server started for this dialect in SetUpTestSuite, which must have run first.
        const SandboxServer &sandbox = *s_sandboxes[static_cast<int>(dialect)];
        std::vector<long long> iids;
        if (dialect == Dialect::Of2010) {
            TaobaokeItemConditions conditions;
            conditions.keyword = word;
            const auto rows = SearchPage(sandbox, conditions);
            for (const auto &row : rows) {
                iids.push_back(std::stoll(row.iid));
            }
            // The older dialect repeats the total on each row, so it is read from the first one; a
            // page with no rows counts as a total of 0.
            return {rows.empty() ? 0 : std::stoll(rows.front().total_results), iids};
        }
        auto params = AdzoneParams("taobao.tbk.dg.material.optional");
        params["q"] = word;
        // Asks for 40 rows, the same page size the test's check on the number of ids assumes.
        params["page_size"] = "40";
        const TodayCall call = CallGateway(sandbox, params);
        for (const AnswerRow &row : call.answer.Rows("result_list")) {
            iids.push_back(std::stoll(row.at("item_id")));
        }
        // A missing total_results becomes -1, which can never equal a count taken from the
        // catalogue, so an answer without a total fails the check.
        return {std::stoll(call.answer.Text("total_results").value_or("-1")), iids};
    }

    static SandboxServer *s_sandboxes[2];
    static Catalogue *s_catalogue;
};

SandboxServer *CategoryWordsTest::s_sandboxes[2] = {nullptr, nullptr};
Catalogue *CategoryWordsTest::s_catalogue = nullptr;

// The expected count comes only from the catalogue, so the test holds the sandbox's search to the
// same title-or-category rule that found encodes.
TEST_P(CategoryWordsTest, AWordOfACategorysNameFindsEveryItemOfIt)
{
    const auto &[dialect, c] = GetParam();
    // An item matches if its title contains the word or its top-level category id is one listed
    // for the word.
    const auto found = [&](const Item &item) {
        return item.title.find(c.word) != std::string::npos || c.categories.contains(item.topCid);
    };
    long long expected = 0;
    long long byTitle = 0;
    for (const Item &item : s_catalogue->Items()) {
        expected += found(item) ? 1 : 0;
        byTitle += item.title.find(c.word) != std::string::npos ? 1 : 0;
    }
    // Guards the case itself: for a word with categories, the catalogue must hold items found only
    // through their category; otherwise the case would not test category matching at all.
    if (!c.categories.empty()) {
        ASSERT_GT(expected, byTitle) << "the titles alone would find these items already";
    }

    const auto [total, iids] = Search(dialect.dialect, c.word);
    EXPECT_EQ(total, expected);
    // The first page holds at most 40 ids; for example, 7 matches give 7 ids, and 120 matches give
    // 40.
    EXPECT_EQ(iids.size(), static_cast<std::size_t>(std::min(expected, 40LL)));
    // Every id returned must exist in the catalogue and must match by title or category, so no
    // unrelated item slips onto the page.
    for (const long long iid : iids) {
        const Item *item = s_catalogue->FindItem(iid);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(found(*item)) << item->title;
    }
}

// Builds names such as Of2010_Tea from the dialect label and the word's name.
std::string CaseName(const testing::TestParamInfo<std::tuple<DialectCase, WordCase>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Words,
                         CategoryWordsTest,
                         testing::Combine(testing::ValuesIn(kDialects), testing::ValuesIn(kWords)),
                         CaseName);

} // namespace

} // namespace velmora
