// The clients with the records today's configuration document gives them, against the sandbox
// speaking today's dialect: JSON answers, rows and links read through the document's names.

#include "clients/FilledRows.h"
#include "config/XMLData.h"
#include "sandbox/Links.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/TodayTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {

namespace {

class TodayJsonClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_config.LoadKeys(m_sandbox.ConfigUrl(), m_key, m_secret), 1);
    }

    template <class Traits>
    Records<Traits> Loaded()
    {
        Records<Traits> records;
        m_config.Load(records);
        records.conditions.app_key = m_key;
        records.conditions.app_secret = m_secret;
        records.conditions.nick = std::string(kAdzoneId);
        return records;
    }

    SandboxServer m_sandbox{TodayOptions()};
    TXMLData m_config;
    std::string m_key;
    std::string m_secret;
};

TEST_F(TodayJsonClientTest, TheItemSearchReadsAPageOfFortyFromTheJsonAnswer)
{
    Records<TaobaokeItemTraits> records = Loaded<TaobaokeItemTraits>();
    ASSERT_EQ(records.conditions.format, "json") << "today's document asks for JSON";
    records.conditions.keyword = "女装";
    TTaobaokeItem client;
    const ATaobaokeItemInfo *result = nullptr;
    ASSERT_EQ(client.Query(records, result), 1) << client.LastOutcome().detail;
    const auto rows = FilledRows(*result, &TaobaokeItemInfo::title);
    ASSERT_EQ(rows.size(), 40u);
    for (const TaobaokeItemInfo &row : rows) {
        SCOPED_TRACE(row.iid);
        EXPECT_FALSE(row.iid.empty());
        EXPECT_TRUE(row.price.find('.') != std::string::npos) << row.price;
        EXPECT_TRUE(row.pic_url.starts_with(m_sandbox.SiteRoot())) << row.pic_url;
        EXPECT_TRUE(row.click_url.starts_with(m_sandbox.SiteRoot())) << row.click_url;
        EXPECT_FALSE(row.seller_id.empty());
        EXPECT_FALSE(row.location.empty());
        EXPECT_EQ(row.total_results, rows[0].total_results);
    }
    EXPECT_GE(std::stoi(rows[0].total_results), 40);
}

TEST_F(TodayJsonClientTest, TheLinkConverterReadsShopLinksThroughPaths)
{
    Records<TaobaokeItemTraits> items = Loaded<TaobaokeItemTraits>();
    items.conditions.keyword = "女装";
    TTaobaokeItem search;
    const ATaobaokeItemInfo *found = nullptr;
    ASSERT_EQ(search.Query(items, found), 1) << search.LastOutcome().detail;

    Records<TaobaokeShopTraits> links = Loaded<TaobaokeShopTraits>();
    links.conditions.sids = (*found)[0].seller_id + "," + (*found)[1].seller_id;
    TTaobaokeShop converter;
    const ATaobaokeShopInfo *result = nullptr;
    ASSERT_EQ(converter.Query(links, result), 1) << converter.LastOutcome().detail;
    const auto rows = FilledRows(*result, &TaobaokeShopInfo::click_url);
    ASSERT_FALSE(rows.empty());
    for (const TaobaokeShopInfo &row : rows) {
        EXPECT_TRUE(row.click_url.starts_with(m_sandbox.SiteRoot())) << row.click_url;
    }
}

} // namespace

} // namespace velmora
