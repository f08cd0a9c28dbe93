/*
 * Sends gateway requests that are each broken in one way and checks that the sandbox refuses every
 * one with an HTTP 200 error_response. That answer must hold only a code and a non-empty msg,
 * carry the expected code, and leave out the app secret. Each case builds its path from the
 * running sandbox, because signing needs that sandbox's app key and secret. One shared sandbox
 * serves the whole parameterized suite. Two more tests cover an accepted item search and a
 * signature over a repeated parameter.
 */
#include "clients/SignedRequest.h"
#include "clients/XmlDocument.h"
#include "common/PercentCoding.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// One refusal case: path builds the request path for the given sandbox, and code is the error code
// expected in the answer.
struct CheckCase
{
    const char *name;
    std::function<std::string(const SandboxServer &)> path;
    int code;
};

// Names the case in test output instead of dumping its bytes.

std::map<std::string, std::string> UsersParams()
{
    auto params = BaseParams("taobao.users.get");
    // The trailing comma in nicks is what TamperedValue finds as "%2C&".
    params["nicks"] = "tb_nobody,";
    params["fields"] = "nick,created";
    return params;
}

// Changes only the first occurrence. When from is absent the test is marked failed and the text
// goes on unchanged, so the request is still sent.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// With and Erased take the map by value, so UsersParams and ItemParams stay fresh for each case.
std::map<std::string, std::string>
With(std::map<std::string, std::string> params, const std::string &name, const std::string &value)
{
    params[name] = value;
    return params;
}

std::map<std::string, std::string> Erased(std::map<std::string, std::string> params,
                                          const std::string &name)
{
    params.erase(name);
    return params;
}

std::map<std::string, std::string> ItemParams()
{
    auto params = BaseParams("taobao.taobaoke.items.get");
    params["nick"] = "velmorapub";
    params["cid"] = "0";
    params["fields"] = "iid,title";
    return params;
}

// Some cases edit the path after signing, so the signature no longer matches. Others sign the bad
// values themselves, so only the named check can refuse them.
const CheckCase kCases[] = {
        {"TamperedValue",
         [](const SandboxServer &s) {
             // %2C is the comma after the nick: the value changes, the signature stays.
             return Replace(SignedPath(s, UsersParams()), "%2C&", "%2C%2C&");
         },
         25},
        {"TamperedName",
         [](const SandboxServer &s) {
             // Keeps the value but sends it under a name the signature did not cover.
             return Replace(SignedPath(s, UsersParams()), "&nicks=", "&nicks2=");
         },
         25},
        {"AddedParameter",
         [](const SandboxServer &s) { return SignedPath(s, UsersParams()) + "&page_no=2"; },
         25},
        {"WrongSecret",
         [](const SandboxServer &s) { return SignedPath(s, UsersParams(), "not-the-secret"); },
         25},
        {"MissingSign",
         [](const SandboxServer &s) {
             const std::string path = SignedPath(s, UsersParams());
             // Cuts off everything from the last "&sign=" to the end.
             return path.substr(0, path.rfind("&sign="));
         },
         25},
        {"LowerCaseSign",
         [](const SandboxServer &s) {
             std::string path = SignedPath(s, UsersParams());
             // Six is the length of "&sign=". Every character after it, to the end of the path, is
             // lowered.
             for (auto i = path.rfind("&sign=") + 6; i < path.size(); ++i) {
                 path[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
             }
             return path;
         },
         25},
        {"MissingMethod",
         [](const SandboxServer &s) { return SignedPath(s, Erased(UsersParams(), "method")); },
         21},
        {"UnknownMethod",
         [](const SandboxServer &s) {
             return SignedPath(s, With(UsersParams(), "method", "taobao.users.delete"));
         },
         22},
        {"MissingAppKey",
         [](const SandboxServer &s) {
             // Replaced after signing, so the signature was made over the real key.
             return Replace(SignedPath(s, UsersParams()), "app_key=" + s.AppKey(), "app_key=");
         },
         28},
        {"WrongAppKey",
         [](const SandboxServer &s) {
             return Replace(SignedPath(s, UsersParams()), "app_key=" + s.AppKey(), "app_key=1");
         },
         29},
        {"MalformedTimestamp",
         [](const SandboxServer &s) {
             // Signed over the bad timestamp, so the signature itself is valid.
             return SignedPath(s, With(UsersParams(), "timestamp", "2010/01/26 12:29:01"));
         },
         31},
        {"TimestampOutOfRange",
         [](const SandboxServer &s) {
             return SignedPath(s, With(UsersParams(), "timestamp", "2010-13-26 12:29:01"));
         },
         31},
        {"MissingTimestamp",
         [](const SandboxServer &s) { return SignedPath(s, Erased(UsersParams(), "timestamp")); },
         40},
        {"MissingNicks",
         [](const SandboxServer &s) { return SignedPath(s, Erased(UsersParams(), "nicks")); },
         40},
        {"MissingFields",
         [](const SandboxServer &s) { return SignedPath(s, Erased(UsersParams(), "fields")); },
         40},
        {"ItemsWithoutCategoryOrKeyword",
         [](const SandboxServer &s) { return SignedPath(s, Erased(ItemParams(), "cid")); },
         40},
        {"ItemsWithoutAffiliateNick",
         [](const SandboxServer &s) { return SignedPath(s, Erased(ItemParams(), "nick")); },
         40},
        {"PriceNotANumber",
         [](const SandboxServer &s) {
             return SignedPath(s, With(ItemParams(), "start_price", "cheap"));
         },
         41},
        {"UnknownCreditCode",
         [](const SandboxServer &s) {
             return SignedPath(s, With(ItemParams(), "start_credit", "6heart"));
         },
         41},
        {"UnknownSortKey",
         [](const SandboxServer &s) { return SignedPath(s, With(ItemParams(), "sort", "random")); },
         41},
        {"PageZero",
         [](const SandboxServer &s) { return SignedPath(s, With(ItemParams(), "page_no", "0")); },
         41},
        {"NoKnownField",
         [](const SandboxServer &s) {
             return SignedPath(s, With(ItemParams(), "fields", "colour"));
         },
         41},
        {"CategoryIdNotANumber",
         [](const SandboxServer &s) {
             auto params = BaseParams("taobao.itemcats.get");
             params["fields"] = "cid,name";
             params["parent_cid"] = "abc";
             return SignedPath(s, params);
         },
         41},
        {"JsonFormat",
         [](const SandboxServer &s) {
             // The test still reads this answer as XML.
             return SignedPath(s, With(UsersParams(), "format", "json"));
         },
         41},
};

class GatewayChecksTest : public testing::TestWithParam<CheckCase>
{
protected:
    // Created once before the first case and deleted after the last, so every case talks to the
    // same key and secret.
    static void SetUpTestSuite() { s_sandbox = new SandboxServer(QuietOptions()); }

    static void TearDownTestSuite()
    {
        delete s_sandbox;
        s_sandbox = nullptr;
    }

    static SandboxServer *s_sandbox;
};

SandboxServer *GatewayChecksTest::s_sandbox = nullptr;

TEST_P(GatewayChecksTest, RefusesWithTheServiceErrorAnswer)
{
    const RawAnswer answer = RawGet(*s_sandbox, GetParam().path(*s_sandbox));
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.status, 200);
    XmlDocument document;
    document.LoadFromText(answer.body);
    const XmlNode root = document.DocumentElement();
    EXPECT_EQ(root.Name(), "error_response");
    EXPECT_EQ(root.ChildByName("code").Text(), std::to_string(GetParam().code));
    EXPECT_FALSE(root.ChildByName("msg").Text().empty());
    // Any element besides code and msg fails the test, and the body is printed to show it.
    EXPECT_EQ(root.ChildCount(), 2u) << answer.body;
    // The secret must never be echoed, not even inside a message.
    EXPECT_EQ(answer.body.find(s_sandbox->AppSecret()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Requests,
                         GatewayChecksTest,
                         testing::ValuesIn(kCases),
                         CaseNames::ByName());

TEST(GatewayAnswerTest, AcceptsAWellSignedRequestWithTheOldFixedTimestamp)
{
    const SandboxServer sandbox(QuietOptions());
    auto params = BaseParams("taobao.taobaoke.items.get");
    params["nick"] = "velmorapub";
    // Two words separated by a space, each of which must be highlighted in the title.
    params["keyword"] = "手机 正品";
    params["fields"] = "iid,title,price";
    const RawAnswer answer = RawGet(sandbox, SignedPath(sandbox, params));
    ASSERT_TRUE(answer.received);
    EXPECT_EQ(answer.contentType, "text/xml;charset=UTF-8");
    XmlDocument document;
    document.LoadFromText(answer.body);
    const XmlNode root = document.DocumentElement();
    ASSERT_EQ(root.Name(), "taobaoke_items_get_response") << answer.body;
    const XmlNode list = root.ChildByName("taobaoke_items");
    EXPECT_EQ(list.Name(), "taobaoke_items");
    // Checks the list attribute in the raw body, exactly as written.
    EXPECT_NE(answer.body.find("<taobaoke_items list=\"true\">"), std::string::npos);
    ASSERT_GT(list.ChildCount(), 0u);
    const XmlNode item = list.Child(0);
    // Three fields were asked for, so each item has exactly three children.
    EXPECT_EQ(item.ChildCount(), 3u) << "only the asked-for fields";
    EXPECT_FALSE(item.FindChild("nick"));
    // Both words are highlighted where they stand in the title.
    const std::string title = item.ChildByName("title").Text();
    EXPECT_NE(title.find("<span class=H>手机</span>"), std::string::npos) << title;
    EXPECT_NE(title.find("<span class=H>正品</span>"), std::string::npos) << title;
    EXPECT_TRUE(answer.body.ends_with("-->")) << "a comment follows the document element";
}

// The signature covers every pair as it was sent: a pair sent twice counts twice (as a document
// that renames two parameters alike makes the program send it), so a request signed so is
// answered, and the same request with one copy left out is refused.
TEST(GatewayAnswerTest, TheSignatureCoversARepeatedPairAsSent)
{
    const SandboxServer sandbox(QuietOptions());
    const auto params = UsersParams();
    std::vector<RequestParam> list;
    for (const auto &[name, value] : params) {
        list.push_back({name, value, ValueKind::Text});
    }
    // A second nicks pair is added, so the list carries the pair twice and SignRequest signs over
    // both copies.
    list.push_back({"nicks", params.at("nicks"), ValueKind::Text});
    const RequestFrame frame{
            "/router/rest", "sign", "app_key", sandbox.AppKey(), sandbox.AppSecret()};
    const std::string twice = SignRequest(frame, list).url;
    const std::string pair = "nicks=" + UrlEncode(params.at("nicks")) + "&";
    // Collapses the doubled pair into one while keeping the signature of twice. This relies on the
    // two copies standing next to each other in the URL, and Replace fails the test otherwise.
    const std::string once = Replace(twice, pair + pair, pair);
    // Gives "root:code", so an accepted answer, which has no code child, gives
    // "users_get_response:".
    const auto rootOf = [&](const std::string &path) {
        const RawAnswer answer = RawGet(sandbox, path);
        EXPECT_TRUE(answer.received);
        XmlDocument document;
        document.LoadFromText(answer.body);
        const XmlNode root = document.DocumentElement();
        return root.Name() + ":" + root.ChildByName("code").Text();
    };
    EXPECT_EQ(rootOf(twice), "users_get_response:");
    EXPECT_EQ(rootOf(once), "error_response:25");
}

} // namespace

} // namespace velmora
