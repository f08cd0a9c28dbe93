/*
 * Tests the sandbox's addresses outside the gateway and its behaviour around requests. These cover
 * the twenty GIF rank badges, 160-pixel item JPEGs, the home page and 404s, and which answers
 * carry caching headers. They also cover hostile seller nicks on click pages and shops, a delayed
 * answer that blocks nothing else, and the stderr request log. Images are decoded with libgd to
 * check their sizes. BadgeTest shares one sandbox across its levels, while every other test starts
 * its own.
 */
#include "clients/HttpClient.h"
#include "sandbox/ItemPicture.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <gd.h>

#include <future>
#include <map>
#include <memory>
#include <thread>

namespace velmora {

namespace {

// Zero by default, which is what a failed decode reports.
struct Size
{
    int width = 0;
    int height = 0;
};

Size DecodedSize(const std::string &bytes, gdImagePtr (*decode)(int, void *))
{
    // The unique_ptr frees the image with gdImageDestroy. The const_cast is only there because gd
    // takes a non-const void pointer.
    const std::unique_ptr<gdImage, void (*)(gdImagePtr)> image(
            decode(static_cast<int>(bytes.size()), const_cast<char *>(bytes.data())),
            &gdImageDestroy);
    // A null image, from bytes that are not the expected format, gives 0×0, so the size checks
    // fail instead of crashing.
    return image ? Size{gdImageSX(image.get()), gdImageSY(image.get())} : Size{};
}

class BadgeTest : public testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { s_sandbox = new SandboxServer(QuietOptions()); }

    static void TearDownTestSuite() { delete s_sandbox; }

    static SandboxServer *s_sandbox;
};

SandboxServer *BadgeTest::s_sandbox = nullptr;

// Levels 1 to 20 map onto four kinds of five steps each. For example, level 7 gives kinds[6/5] =
// "s_blue_" and step 6%5+1 = 2, so "s_blue_2.gif". A level outside 1 to 20 would index past kinds.
std::string BadgeName(int level)
{
    const char *kinds[] = {"b_red_", "s_blue_", "s_cap_", "s_crown_"};
    return std::string(kinds[(level - 1) / 5]) + std::to_string((level - 1) % 5 + 1) + ".gif";
}

TEST_P(BadgeTest, IsAGifWithOneSymbolPerStep)
{
    const int level = GetParam();
    const RawAnswer answer = RawGet(*s_sandbox, "/newrank/" + BadgeName(level));
    ASSERT_EQ(answer.status, 200) << BadgeName(level);
    EXPECT_EQ(answer.contentType, "image/gif");
    const Size size = DecodedSize(answer.body, &gdImageCreateFromGifPtr);
    EXPECT_EQ(size.height, 16);
    // Each step adds a 16-pixel symbol, so level 7 at step 2 must be 32 wide.
    EXPECT_EQ(size.width, 16 * ((level - 1) % 5 + 1));
}

// Range excludes its end, so this covers levels 1 to 20.
INSTANTIATE_TEST_SUITE_P(Levels, BadgeTest, testing::Range(1, 21));

class ImagesAndPagesTest : public testing::Test
{
protected:
    SandboxServer m_sandbox{QuietOptions()};
};

TEST_F(ImagesAndPagesTest, EveryItemHasA160PixelJpegAtItsPictureAddress)
{
    TaobaokeItemConditions conditions;
    conditions.cid = "0";
    const auto rows = SearchPage(m_sandbox, conditions);
    ASSERT_FALSE(rows.empty());
    // Only the first and last rows of the page are fetched.
    for (const auto &row : {rows.front(), rows.back()}) {
        const RawAnswer answer = RawGetUrl(m_sandbox, row.pic_url + "_160x160.jpg");
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "image/jpeg");
        const Size size = DecodedSize(answer.body, &gdImageCreateFromJpegPtr);
        EXPECT_EQ(size.width, 160);
        EXPECT_EQ(size.height, 160);
    }
    // An id the sandbox did not list, and a sixth step of a kind, must both be missing.
    EXPECT_EQ(RawGet(m_sandbox, "/pic/12345.jpg_160x160.jpg").status, 404);
    EXPECT_EQ(RawGet(m_sandbox, "/newrank/b_red_6.gif").status, 404);
}

// The Noto CJK font comes with the project's packages, so the label is always drawn.
TEST(ItemPictureTest, CarriesItsKindAcrossThePattern)
{
    const long long id = 2000000123;
    const std::string plain = DrawItemJpeg(id);
    // Drawing depends only on the id, so two draws give identical bytes.
    EXPECT_EQ(DrawItemJpeg(id), plain) << "the same id looks the same";
    const std::string labelled = DrawItemJpeg(id, "连衣裙");
    EXPECT_NE(labelled, plain);
    EXPECT_EQ(DecodedSize(labelled, &gdImageCreateFromJpegPtr).width, 160);
    EXPECT_NE(DrawItemJpeg(id, "智能手机"), labelled);
}

TEST_F(ImagesAndPagesTest, TheHomePageAndUnknownPaths)
{
    const RawAnswer home = RawGet(m_sandbox, "/");
    EXPECT_EQ(home.status, 200);
    EXPECT_EQ(home.contentType, "text/html;charset=UTF-8");
    EXPECT_EQ(RawGet(m_sandbox, "/nothing/here").status, 404);
    // Paths with queries that the sandbox does not serve must also give 404.
    EXPECT_EQ(RawGet(m_sandbox, "/item?id=1").status, 404);
    EXPECT_EQ(RawGet(m_sandbox, "/shop?sid=x").status, 404);
}

// A browser may keep what never changes at its address, and nothing that may change.
TEST_F(ImagesAndPagesTest, OnlyPicturesAndBadgesMayBeKept)
{
    TaobaokeItemConditions conditions;
    conditions.cid = "0";
    const auto rows = SearchPage(m_sandbox, conditions);
    ASSERT_FALSE(rows.empty());
    const std::string root = m_sandbox.SiteRoot();
    // Picture addresses start with the site root, so cutting it off leaves the path to request.
    ASSERT_EQ(rows.front().pic_url.rfind(root, 0), 0U);
    std::map<std::string, std::string> search = BaseParams("taobao.taobaoke.items.get");
    search.merge(std::map<std::string, std::string>{
            {"fields", "title,pic_url"}, {"nick", "velmorapub"}, {"cid", "0"}});

    struct Case
    {
        const char *name;
        std::string path;
        bool kept;
    };

    // Kept answers must succeed and carry a max-age. Answers that are not kept must have no
    // Cache-Control at all, whatever their status, such as a 404 for a picture of no item.
    const Case cases[] = {
            {"badge", "/newrank/s_crown_5.gif", true},
            {"item picture", "/" + rows.front().pic_url.substr(root.size()) + "_160x160.jpg", true},
            {"configuration document", "/" + m_sandbox.ConfigPath(), false},
            {"gateway answer", SignedPath(m_sandbox, search), false},
            {"home page", "/", false},
            {"picture of no item", "/pic/1.jpg", false},
    };
    for (const Case &c : cases) {
        const RawAnswer answer = RawGet(m_sandbox, c.path);
        ASSERT_TRUE(answer.received) << c.name;
        if (c.kept) {
            EXPECT_EQ(answer.status, 200) << c.name;
            EXPECT_NE(answer.cacheControl.find("max-age="), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(answer.cacheControl, "") << c.name;
        }
    }
}

TEST(HostileSellersTest, LeadTheFirstPageAndArePrintedSafely)
{
    SandboxOptions options = QuietOptions();
    options.hostileSellers = true;
    SandboxServer sandbox(options);
    TaobaokeItemConditions conditions;
    conditions.cid = "0";
    // With hostile sellers on, sorting by commission puts these five nicks first, in this order.
    conditions.sort = "commissionNum_desc";
    const auto rows = SearchPage(sandbox, conditions);
    ASSERT_GE(rows.size(), 5u);
    const std::vector<std::string> nicks{"张三",
                                         "Abc Shop",
                                         "a/b&c?d#e%f",
                                         "<script>alert(1)</script>",
                                         "\"><img src=x onerror=alert(1)>"};
    for (std::size_t i = 0; i < nicks.size(); ++i) {
        EXPECT_EQ(rows[i].nick, nicks[i]);
        const RawAnswer page = RawGetUrl(sandbox, rows[i].click_url);
        ASSERT_EQ(page.status, 200);
        // No nick may reach the click page as live markup.
        EXPECT_EQ(page.body.find("<script>"), std::string::npos);
        EXPECT_EQ(page.body.find("<img src=x"), std::string::npos);
    }
    // The fourth nick must show up as escaped text.
    EXPECT_NE(RawGetUrl(sandbox, rows[3].click_url)
                      .body.find("&lt;script&gt;alert(1)&lt;/script&gt;"),
              std::string::npos);

    // Their shops answer too, a Chinese nick included.
    ClientRecords records = RecordsFor(sandbox);
    for (const std::string &nick : nicks) {
        records.shopConditions.nick = nick;
        TTaobaoShop client;
        const TaobaoShopInfo *shop = nullptr;
        // A query that finds the shop returns 1 and sets shop.
        ASSERT_EQ(client.Query(records.shopConditions, {}, records.shopName, {}, shop), 1) << nick;
        EXPECT_EQ(shop->nick, nick);
    }
}

TEST(ConcurrencyTest, ADelayedAnswerHoldsUpNoOtherRequestAndStopEndsIt)
{
    auto sandbox = std::make_unique<SandboxServer>(QuietOptions());
    SandboxFaults faults;
    // Only users.get is delayed, so the categories request below is answered at once.
    faults.delayBeforeAnswer["taobao.users.get"] = std::chrono::minutes(10);
    sandbox->SetFaults(faults);
    ClientRecords records = RecordsFor(*sandbox);
    records.usersConditions.nicks = "a,";
    auto delayed = std::async(std::launch::async, [records] {
        TTaobaoUsers client;
        // The read timeout outlasts the ten-minute delay, so only stopping the sandbox can end the
        // wait.
        client.Http().SetReadTimeout(std::chrono::minutes(20));
        const ATaobaoUsersInfo *rows = nullptr;
        return client.Query(records.usersConditions, {}, records.usersName, {}, rows);
    });
    // A request is recorded when it arrives, with status 0 until it is answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for up to 30 seconds until the delayed request is recorded.
    while (sandbox->Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sandbox->Requests().size(), 1u);
    EXPECT_EQ(sandbox->Requests()[0].status, 0);
    TTaobaoCats cats;
    const ATaobaoCatsInfo *rows = nullptr;
    // Answered while the delayed request is still waiting.
    EXPECT_EQ(cats.Query(records.catsConditions, {}, records.catsName, {}, rows), 1);
    EXPECT_EQ(delayed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    sandbox.reset(); // ends the wait: the delayed request gets an answer, not a ten-minute hang
    // The ended wait makes the query return 0, not the 1 of a found answer.
    EXPECT_EQ(delayed.get(), 0);
}

TEST(RequestLogTest, OneLinePerRequestWithoutSecretOrSignature)
{
    SandboxOptions options;
    // A recognisable secret, so that its absence from the log can be checked.
    options.appSecret = "s3cr3t-never-logged";
    testing::internal::CaptureStderr();
    {
        SandboxServer sandbox(options);
        ClientRecords records = RecordsFor(sandbox);
        records.usersConditions.nicks = "a,";
        TTaobaoUsers client;
        const ATaobaoUsersInfo *rows = nullptr;
        client.Query(records.usersConditions, {}, records.usersName, {}, rows);
        RawGet(sandbox, "/newrank/b_red_1.gif");
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("GET /router/rest taobao.users.get 200 ok "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /newrank/b_red_1.gif 200 ok "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms\n"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    // Neither the secret nor any signature parameter may appear in the log.
    EXPECT_EQ(log.find("sign="), std::string::npos);
}

// A streamed reply is logged once its body has gone out, whole or cut off.
TEST(RequestLogTest, StreamedRepliesAreLoggedOnceEach)
{
    SandboxOptions options;
    // A 200 KiB categories answer, plus a users answer whose body is cut off, so the client
    // receives nothing.
    options.faults.answerSize["taobao.itemcats.get"] = 200 * 1024;
    options.faults.truncatedBody.insert("taobao.users.get");
    testing::internal::CaptureStderr();
    {
        SandboxServer sandbox(options);
        auto cats = BaseParams("taobao.itemcats.get");
        cats.insert({{"parent_cid", "0"}, {"fields", "cid,name"}});
        EXPECT_EQ(RawGet(sandbox, SignedPath(sandbox, cats)).body.size(), 200u * 1024);
        auto users = BaseParams("taobao.users.get");
        users.insert({{"nicks", "a,"}, {"fields", "nick"}});
        EXPECT_FALSE(RawGet(sandbox, SignedPath(sandbox, users)).received);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char *method : {"taobao.itemcats.get", "taobao.users.get"}) {
        const std::string line = std::string("GET /router/rest ") + method + " 200 ";
        const auto at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        // A second match after the first would mean a duplicate log line.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
}

} // namespace

} // namespace velmora
