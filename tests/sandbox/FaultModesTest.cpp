/*
 * Drives a SandboxServer through its fault modes and checks what a real client or a raw HTTP
 * request then sees. The FaultModesTest fixture owns one quiet sandbox and an item client: Switch
 * replaces the sandbox's whole fault set, QueryItems and QueryTopCategories run client queries
 * that return 1 on success and 0 on failure, and RawItems sends a signed items request past the
 * client. Two parameterized suites cover the faults that must fail the item query and the overflow
 * fault on four methods. The other tests check one mode each, and two of them build their own
 * sandbox with faults given at start.
 */
#include "clients/XmlDocument.h"
#include "config/XMLData.h"
#include "sandbox/Catalogue.h"
#include "sandbox/Gateway.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// Method names used as keys in the fault sets and maps; kItems is the one most tests break.
const std::string kItems = "taobao.taobaoke.items.get";
const std::string kUsers = "taobao.users.get";
const std::string kCats = "taobao.itemcats.get";
const std::string kShops = "taobao.taobaoke.shops.convert";

// A held-back answer comes well after a short wait gives up, even on a slow (sanitized) build,
// where an ordinary answer may itself take a good part of a second.
constexpr std::chrono::milliseconds kShortWait{1000};
// Four times kShortWait, so a query limited to the short wait gives up well before the held-back
// answer comes.
constexpr std::chrono::milliseconds kLongDelay{4000};

// Each test gets a fresh sandbox, so faults switched on in one test never reach another.
class FaultModesTest : public testing::Test
{
protected:
    // The change starts from default-constructed faults, so each call replaces every earlier
    // fault; an empty change switches all faults off.
    void Switch(const std::function<void(SandboxFaults &)> &change)
    {
        SandboxFaults faults;
        change(faults);
        m_sandbox.SetFaults(faults);
    }

    // The 15 s default leaves room for a slow build; the fault tests pass kShortWait so that a
    // held-back answer counts as a failure.
    int QueryItems(std::chrono::milliseconds readTimeout = std::chrono::milliseconds(15000))
    {
        ClientRecords records = RecordsFor(m_sandbox);
        records.itemConditions.cid = "0";
        // The timeout is set on the shared client on every call, so a short wait from one query
        // does not linger into the next default query.
        m_itemClient.Http().SetReadTimeout(readTimeout);
        const ATaobaokeItemInfo *rows = nullptr;
        return m_itemClient.Query(records.itemConditions, {}, records.itemName, {}, rows);
    }

    // A fresh categories client on each call keeps its own default timeout, untouched by the item
    // client's settings.
    int QueryTopCategories()
    {
        ClientRecords records = RecordsFor(m_sandbox);
        TTaobaoCats client;
        const ATaobaoCatsInfo *rows = nullptr;
        return client.Query(records.catsConditions, {}, records.catsName, {}, rows);
    }

    // Builds and signs the items request directly, so the test sees status, headers and bytes
    // exactly as sent, without the client's parsing.
    RawAnswer RawItems(const std::string &fields = "iid,title,nick,price")
    {
        auto params = BaseParams(kItems);
        params["nick"] = "velmorapub";
        params["cid"] = "0";
        params["fields"] = fields;
        return RawGet(m_sandbox, SignedPath(m_sandbox, params));
    }

    SandboxServer m_sandbox{QuietOptions()};
    TTaobaokeItem m_itemClient;
};

// name labels the case through CaseNames::ByName; change is handed to Switch.
struct FailingFault
{
    const char *name;
    std::function<void(SandboxFaults &)> change;
};

// Names the case in test output instead of dumping its bytes.

class FaultsThatFailTheClientTest : public FaultModesTest,
                                    public testing::WithParamInterface<FailingFault>
{};

// A baseline success proves the fault alone causes the failure, and clearing it again proves
// SetFaults takes effect between requests.
TEST_P(FaultsThatFailTheClientTest, OnlyTheNamedMethodFails)
{
    ASSERT_EQ(QueryItems(), 1);
    Switch(GetParam().change);
    // With kShortWait, the Delay case fails by timeout instead of waiting out kLongDelay.
    EXPECT_EQ(QueryItems(kShortWait), 0);
    // The categories query runs with its default timeout and must still succeed, since every fault
    // here names only kItems.
    EXPECT_EQ(QueryTopCategories(), 1) << "another method is not touched";
    Switch([](SandboxFaults &) {});
    EXPECT_EQ(QueryItems(), 1) << "switched off again";
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         FaultsThatFailTheClientTest,
                         testing::Values(FailingFault{"Delay",
                                                      [](SandboxFaults &f) {
                                                          f.delayBeforeAnswer[kItems] = kLongDelay;
                                                      }},
                                         FailingFault{"Http500",
                                                      [](SandboxFaults &f) {
                                                          f.http500.insert(kItems);
                                                      }},
                                         FailingFault{"Truncated",
                                                      [](SandboxFaults &f) {
                                                          f.truncatedBody.insert(kItems);
                                                      }},
                                         FailingFault{"NotXml",
                                                      [](SandboxFaults &f) {
                                                          f.notXml.insert(kItems);
                                                      }},
                                         FailingFault{"ErrorAnswer",
                                                      [](SandboxFaults &f) {
                                                          // Any code fits; the error_response shape is what
                                                          // makes the client fail.
                                                          f.errorAnswer[kItems] = 15;
                                                      }},
                                         FailingFault{"ChildInField",
                                                      [](SandboxFaults &f) {
                                                          f.childInField.insert(kItems);
                                                      }},
                                         FailingFault{"MalformedUtf8",
                                                      [](SandboxFaults &f) {
                                                          f.malformedUtf8.insert(kItems);
                                                      }},
                                         FailingFault{"LargerThanTheClientTakes",
                                                      [](SandboxFaults &f) {
                                                          // Just over the client's default body limit, so the
                                                          // client refuses the answer for its size alone.
                                                          f.answerSize[kItems] =
                                                                  HttpClient::kDefaultMaxBodyBytes
                                                                  + 1024;
                                                      }}),
                         CaseNames::ByName());

// addedLatency holds back both gateway methods, while the pixel image, the root page and the
// configuration document still answer 200.
TEST_F(FaultModesTest, AddedLatencyHoldsBackEveryMethod)
{
    Switch([](SandboxFaults &f) { f.addedLatency = kLongDelay; });
    EXPECT_EQ(QueryItems(kShortWait), 0);
    ClientRecords records = RecordsFor(m_sandbox);
    TTaobaoCats cats;
    cats.Http().SetReadTimeout(kShortWait);
    const ATaobaoCatsInfo *rows = nullptr;
    // The categories client also uses kShortWait, so its failure shows the latency applies beyond
    // the items method.
    EXPECT_EQ(cats.Query(records.catsConditions, {}, records.catsName, {}, rows), 0);
    for (const std::string &path :
         std::vector<std::string>{"/newrank/b_red_1.gif", "/", "/" + m_sandbox.ConfigPath()}) {
        EXPECT_EQ(RawGet(m_sandbox, path).status, 200) << path << " is not held back";
    }
}

// Every kind of answer waits; only a request held by the wait is answered 503 when the sandbox
// stops, so the statuses show which were held without measuring time.
TEST(EveryAnswerLatencyTest, HoldsBackEveryKindOfAnswerUntilTheSandboxStops)
{
    // Ten minutes is far beyond any wait here, so the held requests can only be answered when the
    // sandbox shuts down.
    SandboxOptions options = QuietOptions();
    options.faults.everyAnswerLatency = std::chrono::minutes(10);
    auto sandbox = std::make_unique<SandboxServer>(options);
    auto users = BaseParams(kUsers);
    users.insert({{"nicks", "a,"}, {"fields", "nick"}});
    // The first catalogue item gives a real id for the picture and item-page paths.
    const std::string iid = std::to_string(Catalogue().Items().front().iid);
    const std::vector<std::string> paths{SignedPath(*sandbox, users),
                                         "/" + sandbox->ConfigPath(),
                                         "/newrank/b_red_1.gif",
                                         "/pic/" + iid + ".jpg_160x160.jpg",
                                         "/item?id=" + iid,
                                         "/"};
    // The requests outlive the sandbox object, which they must not touch.
    const int port = sandbox->Port();
    std::vector<std::future<RawAnswer>> answers;
    for (const std::string &path : paths) {
        // Each request runs on its own thread and uses only the port, because the sandbox object
        // is destroyed while the requests are still pending.
        answers.push_back(
                std::async(std::launch::async, [port, path] { return RawGet(port, path); }));
    }
    // Polls for up to 30 s until the sandbox has recorded every request, so each one is inside the
    // wait before the sandbox stops.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sandbox->Requests().size() < paths.size()
           && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sandbox->Requests().size(), paths.size());
    // Destroying the sandbox stops it; the requests still held by the wait are answered 503.
    sandbox.reset();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const RawAnswer answer = answers[i].get();
        EXPECT_TRUE(answer.received) << paths[i];
        EXPECT_EQ(answer.status, 503) << paths[i];
    }
}

TEST_F(FaultModesTest, Http500AnswersStatus500)
{
    Switch([](SandboxFaults &f) { f.http500.insert(kItems); });
    const RawAnswer answer = RawItems();
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.status, 500);
}

TEST_F(FaultModesTest, ATruncatedBodyEndsBeforeItsAnnouncedLength)
{
    const RawAnswer whole = RawItems();
    Switch([](SandboxFaults &f) { f.truncatedBody.insert(kItems); });
    const RawAnswer cut = RawItems();
    // received is false because the connection closes before the announced length arrives.
    EXPECT_FALSE(cut.received) << "the connection closes halfway; got " << cut.body.size() << " of "
                               << whole.body.size() << " bytes";
}

TEST_F(FaultModesTest, ABodyThatIsNotXmlDoesNotParse)
{
    Switch([](SandboxFaults &f) { f.notXml.insert(kItems); });
    const RawAnswer answer = RawItems();
    EXPECT_EQ(answer.status, 200);
    XmlDocument document;
    // The status is still 200; only the body fails to parse.
    EXPECT_THROW(document.LoadFromText(answer.body), XmlError);
}

TEST_F(FaultModesTest, TheErrorAnswerCarriesTheGivenCodeAndNoCheckElement)
{
    Switch([](SandboxFaults &f) { f.errorAnswer[kItems] = 7; });
    const RawAnswer answer = RawItems();
    XmlDocument document;
    document.LoadFromText(answer.body);
    EXPECT_EQ(document.DocumentElement().Name(), "error_response");
    EXPECT_EQ(document.DocumentElement().ChildByName("code").Text(), "7");
    // The error answer carries no total_results element.
    EXPECT_FALSE(document.DocumentElement().FindChild("total_results"));
}

TEST_F(FaultModesTest, AChildInAFieldMakesItsTextUnreadable)
{
    Switch([](SandboxFaults &f) { f.childInField.insert(kItems); });
    XmlDocument document;
    document.LoadFromText(RawItems().body);
    // The first field of the first item, which the fault turns into an element with a child.
    const XmlNode firstField =
            document.DocumentElement().ChildByName("taobaoke_items").Child(0).Child(0);
    EXPECT_EQ(firstField.Name(), "iid");
    // Text throws because the field holds a child element instead of plain text.
    EXPECT_THROW(firstField.Text(), XmlError);
}

TEST_F(FaultModesTest, AGbkAnswerIsDeclaredAndEncodedAsGbkAndReadsTheSame)
{
    ClientRecords records = RecordsFor(m_sandbox);
    // A non-ASCII keyword makes the matched titles carry multibyte text, which the GBK encoding
    // must round-trip.
    records.itemConditions.keyword = "手机";
    const ATaobaokeItemInfo *rows = nullptr;
    ASSERT_EQ(m_itemClient.Query(records.itemConditions, {}, records.itemName, {}, rows), 1);
    // Titles from the UTF-8 answer are kept to compare against the GBK answer row by row.
    const std::vector<TaobaokeItemInfo> utf8Rows = FilledRows(*rows);

    Switch([](SandboxFaults &f) { f.gbkAnswer.insert(kItems); });
    ASSERT_EQ(m_itemClient.Query(records.itemConditions, {}, records.itemName, {}, rows), 1);
    const std::vector<TaobaokeItemInfo> gbkRows = FilledRows(*rows);
    ASSERT_EQ(gbkRows.size(), utf8Rows.size());
    for (std::size_t i = 0; i < gbkRows.size(); ++i) {
        EXPECT_EQ(gbkRows[i].title, utf8Rows[i].title);
    }

    const RawAnswer raw = RawItems();
    // Both the Content-Type header and the XML declaration name GBK.
    EXPECT_EQ(raw.contentType, "text/xml;charset=GBK");
    EXPECT_TRUE(raw.body.starts_with("<?xml version=\"1.0\" encoding=\"GBK\" ?>"));
    // The keyword's UTF-8 bytes must be gone and its GBK bytes present.
    EXPECT_EQ(raw.body.find("手机"), std::string::npos) << "no UTF-8 text left";
    EXPECT_NE(raw.body.find("\xCA\xD6\xBB\xFA"), std::string::npos) << "手机 in GBK";
}

// method and params build the request, listElement names the list in the answer, and atLeast is
// the smallest row count it must hold.
struct OverflowCase
{
    const char *name;
    std::string method;
    std::map<std::string, std::string> params;
    std::string listElement;
    std::size_t atLeast;
};

// Names the case in test output instead of dumping its bytes.

class OverflowTest : public FaultModesTest, public testing::WithParamInterface<OverflowCase>
{};

TEST_P(OverflowTest, AnswersMoreRowsThanTheTableHolds)
{
    // All four methods overflow at once; each case queries only its own method.
    Switch([](SandboxFaults &f) { f.overflowRows = {kItems, kUsers, kCats, kShops}; });
    auto params = BaseParams(GetParam().method);
    params.insert(GetParam().params.begin(), GetParam().params.end());
    XmlDocument document;
    document.LoadFromText(RawGet(m_sandbox, SignedPath(m_sandbox, params)).body);
    // For the items, 42 is one more than the 41 rows the item client keeps below.
    EXPECT_GE(document.DocumentElement().ChildByName(GetParam().listElement).ChildCount(),
              GetParam().atLeast);
}

INSTANTIATE_TEST_SUITE_P(
        Tables,
        OverflowTest,
        testing::Values(
                OverflowCase{"Items",
                             kItems,
                             {{"nick", "p"}, {"keyword", "手机"}, {"fields", "iid"}},
                             "taobaoke_items",
                             42},
                OverflowCase{
                        "Members", kUsers, {{"nicks", "nobody"}, {"fields", "nick"}}, "users", 42},
                OverflowCase{"Categories",
                             kCats,
                             {{"parent_cid", "0"}, {"fields", "cid,name"}},
                             "item_cats",
                             66},
                OverflowCase{"Shops",
                             kShops,
                             {{"nick", "p"}, {"sids", "1"}, {"fields", "user_id"}},
                             "taobaoke_shops",
                             12}),
        CaseNames::ByName());

TEST_F(FaultModesTest, TheItemClientKeepsFortyOneOfTheOverflowingRows)
{
    Switch([](SandboxFaults &f) { f.overflowRows.insert(kItems); });
    ClientRecords records = RecordsFor(m_sandbox);
    records.itemConditions.cid = "0";
    const ATaobaokeItemInfo *rows = nullptr;
    ASSERT_EQ(m_itemClient.Query(records.itemConditions, {}, records.itemName, {}, rows), 1);
    // The answer holds more rows, but the client fills exactly 41 and still reports success.
    EXPECT_EQ(FilledRows(*rows).size(), 41u);
}

TEST_F(FaultModesTest, AnAnswerOfAGivenSizeIsExactlyThatLongAndStillParses)
{
    // 3 MiB plus 7 gives 3145735 bytes, an odd size, so padding to round blocks would show as a
    // mismatch.
    constexpr std::size_t kSize = 3 * 1024 * 1024 + 7;
    Switch([](SandboxFaults &f) { f.answerSize[kItems] = kSize; });
    const RawAnswer answer = RawItems();
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.body.size(), kSize);
    // The padded answer is still under the client's limit and still parses.
    EXPECT_EQ(QueryItems(), 1);
}

TEST_F(FaultModesTest, HugeFieldsHoldTheirQuotesInAnAnswerThatTheClientStillTakes)
{
    Switch([](SandboxFaults &f) { f.hugeFields.insert(kItems); });
    const RawAnswer answer = RawItems();
    ASSERT_TRUE(answer.received);
    EXPECT_LE(answer.body.size(), HttpClient::kDefaultMaxBodyBytes);
    XmlDocument document;
    document.LoadFromText(answer.body);
    const XmlNode items = document.DocumentElement().ChildByName("taobaoke_items");
    // Forty items, each with huge title and nick.
    ASSERT_EQ(items.ChildCount(), 40u);
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < items.ChildCount(); ++i) {
        for (const char *field : {"title", "nick", "price"}) {
            const std::string text = items.Child(i).ChildByName(field).Text();
            const bool huge = std::string_view(field) != "price";
            // A huge field is non-empty and made only of double quotes; price stays ordinary.
            EXPECT_EQ(!text.empty() && text.find_first_not_of('"') == std::string::npos, huge)
                    << field << " of item " << i;
            // Counts the quotes over title and nick of all forty items, which must total
            // kHugeFieldsQuotes.
            quotes += huge ? text.size() : 0;
        }
    }
    EXPECT_EQ(quotes, kHugeFieldsQuotes);
    // The huge answer stays within kDefaultMaxBodyBytes, so the item client still succeeds.
    EXPECT_EQ(QueryItems(), 1);
}

TEST_F(FaultModesTest, LongLinksFillTheFirstItemsInAnAnswerThatTheClientStillTakes)
{
    Switch([](SandboxFaults &f) { f.longLinks.insert(kItems); });
    // click_url is requested explicitly, since the default field list leaves it out.
    const RawAnswer answer = RawItems("iid,title,nick,price,click_url");
    ASSERT_TRUE(answer.received);
    EXPECT_LE(answer.body.size(), HttpClient::kDefaultMaxBodyBytes);
    XmlDocument document;
    document.LoadFromText(answer.body);
    const XmlNode items = document.DocumentElement().ChildByName("taobaoke_items");
    // Only the first kLongLinksItems items carry long links, so the answer holds exactly that
    // many.
    ASSERT_EQ(items.ChildCount(), kLongLinksItems);
    for (std::size_t i = 0; i < items.ChildCount(); ++i) {
        const std::string link = items.Child(i).ChildByName("click_url").Text();
        EXPECT_EQ(link.size(), kLongLinkCharacters) << "item " << i;
        EXPECT_TRUE(link.starts_with("https://")) << "item " << i;
        // Everything after the first '=' must be apostrophes; with no '=', find gives npos, npos +
        // 1 wraps to 0, and the whole link is checked.
        EXPECT_EQ(link.find_first_not_of('\'', link.find('=') + 1), std::string::npos);
        // The other fields keep their ordinary content.
        EXPECT_FALSE(items.Child(i).ChildByName("title").Text().empty());
    }
    EXPECT_EQ(QueryItems(), 1);
}

TEST_F(FaultModesTest, TheConfigurationDocumentCanGoMissing)
{
    // With the document missing, LoadKeys returns 0, leaves key untouched, and the document's path
    // answers 404.
    Switch([](SandboxFaults &f) { f.config = SandboxFaults::Config::Missing; });
    TXMLData config;
    std::string key = "unchanged";
    std::string secret = "unchanged";
    EXPECT_EQ(config.LoadKeys(m_sandbox.ConfigUrl(), key, secret), 0);
    EXPECT_EQ(key, "unchanged");
    EXPECT_EQ(RawGet(m_sandbox, "/" + m_sandbox.ConfigPath()).status, 404);
}

TEST_F(FaultModesTest, APartialConfigurationLeavesTheClientsOnTheirDefaults)
{
    // A partial document still yields the keys, but the item records stay as they were: no method,
    // no title, and a gateway URL that matches the sandbox.
    Switch([](SandboxFaults &f) { f.config = SandboxFaults::Config::Partial; });
    TXMLData config;
    std::string key;
    std::string secret;
    ASSERT_EQ(config.LoadKeys(m_sandbox.ConfigUrl(), key, secret), 1);
    EXPECT_EQ(secret, m_sandbox.AppSecret());
    Records<TaobaokeItemTraits> itemRecords;
    // The five record parts are bound by name; itemExtra is not used.
    [[maybe_unused]] auto &[conditions, info, name, xml, itemExtra] = itemRecords;
    config.Load(itemRecords);
    EXPECT_TRUE(conditions.method.empty());
    EXPECT_TRUE(info.title.empty());
    EXPECT_EQ(name.gateway_url, m_sandbox.GatewayUrl());
    // The conditions are filled by hand with the loaded keys, so the query can succeed despite the
    // partial configuration.
    conditions.app_key = key;
    conditions.app_secret = secret;
    conditions.nick = "velmorapub";
    conditions.cid = "0";
    const ATaobaokeItemInfo *rows = nullptr;
    EXPECT_EQ(m_itemClient.Query(conditions, info, name, xml, rows), 1);
}

TEST(FaultModesStartTest, FaultsGivenAtStartApplyFromTheFirstRequest)
{
    // A fault in the options passed to the constructor applies without any SetFaults call.
    SandboxOptions options = QuietOptions();
    options.faults.http500.insert(kCats);
    SandboxServer sandbox(options);
    ClientRecords records = RecordsFor(sandbox);
    TTaobaoCats client;
    const ATaobaoCatsInfo *rows = nullptr;
    EXPECT_EQ(client.Query(records.catsConditions, {}, records.catsName, {}, rows), 0);
    // The first recorded request is the categories query, and it got the 500.
    EXPECT_EQ(sandbox.Requests().at(0).status, 500);
}

} // namespace

} // namespace velmora
