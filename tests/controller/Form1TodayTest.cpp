#include "sandbox/ConfigDocument.h"
#include "tests/controller/SandboxFormTest.h"
#include "tests/support/TemporaryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

inline constexpr const char *kMaterialSearch = "taobao.tbk.dg.material.optional";

// The window's logic on today's gateway with today's template, its item search answered in the
// format the case names.
class Form1TodayTest : public SandboxFormTest
{
protected:
    // The item search answered in that format; the template asks for JSON.
    void StartToday(const std::string &itemFormat)
    {
        std::string document(TodayConfigTemplate());
        const std::string json = "<format>json</format>";
        document.replace(document.find(json), json.size(), "<format>" + itemFormat + "</format>");
        m_document = std::make_unique<TemporaryFile>(document);
        SandboxOptions options;
        options.dialect = Dialect::Today;
        options.configDocumentFile = m_document->Path();
        StartAndSearch(options);
    }

    std::unique_ptr<TemporaryFile> m_document;
};

TEST_F(Form1TodayTest, TheFirstPageShowsItemsWithPlacesAndNoSellerCredit)
{
    StartToday("json");

    // No member lookup, and nothing of the window offers seller credit.
    EXPECT_TRUE(RequestsOf(kUserLookup).empty());
    EXPECT_FALSE(view.creditListsShown);
    ASSERT_EQ(view.sortShown.size(), view.sortEntries.size());
    EXPECT_FALSE(view.sortShown[3]); // 按信用从高到低
    EXPECT_TRUE(view.sortShown[1]);
    EXPECT_TRUE(view.keywordButtonShown);

    // The opening search asks for the document's keyword, under the publisher's adzone, with the
    // current time.
    const std::vector<RecordedRequest> searches = RequestsOf(kMaterialSearch);
    ASSERT_EQ(searches.size(), 1u);
    const auto &params = searches[0].params;
    EXPECT_EQ(params.at("q"), "女装");
    EXPECT_EQ(params.at("adzone_id"), "81426935");
    EXPECT_EQ(params.at("page_size"), "40");
    EXPECT_FALSE(params.contains("start_credit"));
    EXPECT_NE(params.at("timestamp"), "2010-01-26 12:29:01");
    ASSERT_TRUE(view.warnings.empty()) << view.warnings[0].text;

    const std::string &page = view.pages.back();
    EXPECT_EQ(BlockCount(page), 40u);
    // Places as the lookup showed them: no space between state and city, and no badge.
    EXPECT_EQ(page.find("所在地：</div>"), std::string::npos);
    EXPECT_EQ(page.find("所在地：浙江 "), std::string::npos);
    EXPECT_NE(page.find("所在地：浙江"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"\"></div>"), std::string::npos);
    EXPECT_EQ(page.find("newrank"), std::string::npos);
    // Each seller link carries the seller's id.
    EXPECT_NE(page.find("&seller_id="), std::string::npos);
}

TEST_F(Form1TodayTest, MappedEntriesSendTheirValuesAndTheKeywordPageOpensFromItsAddress)
{
    StartToday("xml");
    view.sortIndex = 1; // 按价格从高到低
    view.locationIndex = 7;
    view.locationText = "上海";
    view.keyword = "连衣裙";
    form->Button1Click();
    ASSERT_TRUE(WaitIdle());
    const std::vector<RecordedRequest> searches = RequestsOf(kMaterialSearch);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[1].params.at("sort"), "price_des");
    EXPECT_EQ(searches[1].params.at("itemloc"), "上海");
    EXPECT_EQ(searches[1].params.at("q"), "连衣裙");

    // A place the document leaves out is hidden; a group of places is one of them.
    ASSERT_FALSE(view.locationShown.empty());
    EXPECT_FALSE(view.locationShown[1]); // 江浙沪
    EXPECT_TRUE(view.locationShown[7]);

    const std::size_t before = sandbox->Requests().size();
    form->Button2Click();
    ASSERT_EQ(view.openedUrls.size(), 1u);
    EXPECT_EQ(view.openedUrls[0],
              sandbox->SearchPage()
                      + "?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&pid=mm_10011550_40282_81426935");
    EXPECT_EQ(sandbox->Requests().size(), before); // no request: the address is the document's
}

// The seller link carries the row's seller id to the converter, which answers in JSON with the
// link inside each row; the link comes without a scheme on https only, so none is added here.
TEST_F(Form1TodayTest, ASellerLinkOpensThroughTheConverterBySellerId)
{
    StartToday("json");
    const std::vector<LinkedSeller> sellers = LinkedSellers(view.pages.back());
    ASSERT_FALSE(sellers.empty());
    ASSERT_FALSE(sellers[0].sellerId.empty());
    bool cancel = false;
    form->WebBrowser1BeforeNavigate2(MakeSellerLink(sellers[0].nick, sellers[0].sellerId), cancel);
    EXPECT_TRUE(cancel);
    ASSERT_TRUE(view.PumpUntil([&] { return !view.openedUrls.empty(); }));
    EXPECT_TRUE(RequestsOf(kShopLookup).empty());
    const std::vector<RecordedRequest> conversions =
            RequestsOf("taobao.tbk.dg.general.link.convert");
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].params.at("seller_id_list"), sellers[0].sellerId);
    EXPECT_EQ(conversions[0].params.at("adzone_id"), "81426935");
    EXPECT_TRUE(view.openedUrls[0].starts_with(sandbox->SiteRoot())) << view.openedUrls[0];
}

} // namespace
} // namespace velmora
