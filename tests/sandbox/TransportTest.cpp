// How the sandbox meets its clients: the port it takes alone, https from an authority of its own
// run that a client trusts only by adding the authority's certificate, and compressed answers.

#include "clients/HttpClient.h"
#include "config/XMLData.h"
#include "harness/TemporaryFile.h"
#include "sandbox/Catalogue.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/ThrowAwayAuthority.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {

namespace {

TEST(ListeningTest, ASecondServerOnATakenPortFailsNamingThePort)
{
    const SandboxServer first(QuietOptions());
    SandboxOptions second = QuietOptions();
    second.port = first.Port();
    try {
        const SandboxServer sharing(second);
        FAIL() << "a second server listens on port " << first.Port();
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "port " + std::to_string(first.Port())
                          + " is taken: another program listens there");
    }
    // The first one still has the port to itself.
    EXPECT_EQ(RawGet(first, "/").status, 200);
}

class HttpsSandboxTest : public testing::Test
{
protected:
    // The sandbox's address with another host name in it.
    std::string AtHost(const std::string &host, const std::string &path) const
    {
        return "https://" + host + ":" + std::to_string(sandbox.Port()) + "/" + path;
    }

    TemporaryFile caFile;
    SandboxServer sandbox{HttpsOptions(caFile)};
};

// What the client adds to its trust.
enum class Trust {
    Nothing,
    SandboxAuthority,
    OtherRunsAuthority,
    NoCertificate,
};

struct TrustCase
{
    const char *label;
    const char *host;
    Trust trust;
    TransferStatus status;
};

const TrustCase kTrustCases[] = {
        {"the sandbox's authority", "127.0.0.1", Trust::SandboxAuthority, TransferStatus::Ok},
        {"the sandbox's authority, by name",
         "localhost",
         Trust::SandboxAuthority,
         TransferStatus::Ok},
        {"nothing", "127.0.0.1", Trust::Nothing, TransferStatus::CertificateRefused},
        {"another run's authority",
         "127.0.0.1",
         Trust::OtherRunsAuthority,
         TransferStatus::CertificateRefused},
        {"a file without a certificate",
         "127.0.0.1",
         Trust::NoCertificate,
         TransferStatus::TransportError},
};

TEST_F(HttpsSandboxTest, AClientTrustsItOnlyThroughTheFileOfItsAuthority)
{
    EXPECT_EQ(caFile.Text(), sandbox.AuthorityPem());
    ASSERT_NE(sandbox.AuthorityPem().find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    const TemporaryFile otherRun(ThrowAwayAuthority().CertificatePem());
    const TemporaryFile noCertificate("velmora\n");
    for (const TrustCase &c : kTrustCases) {
        HttpClient http;
        switch (c.trust) {
        case Trust::Nothing:
            break;
        case Trust::SandboxAuthority:
            http.SetCaFile(caFile.Path());
            break;
        case Trust::OtherRunsAuthority:
            http.SetCaFile(otherRun.Path());
            break;
        case Trust::NoCertificate:
            http.SetCaFile(noCertificate.Path());
            break;
        }
        std::string body;
        try {
            body = http.Get(AtHost(c.host, sandbox.ConfigPath()));
        } catch (const HttpError &) {
        }
        const TransferReport &report = http.LastTransfer();
        EXPECT_EQ(report.status, c.status) << c.label << ": " << report.message;
        EXPECT_EQ(body.find("<app_sec>") != std::string::npos, c.status == TransferStatus::Ok)
                << c.label;
    }
}

// Every address it hands out (the gateway in its document, an item's picture and links, the
// badges and the links of its pages) leads back to it over https.
TEST_F(HttpsSandboxTest, EveryAddressItHandsOutIsAnHttpsOneOfItsOwn)
{
    const std::string root = sandbox.SiteRoot();
    ASSERT_EQ(root, AtHost("127.0.0.1", ""));

    TXMLData config;
    config.Http().SetCaFile(caFile.Path());
    std::string key;
    std::string secret;
    ASSERT_EQ(config.LoadKeys(sandbox.ConfigUrl(), key, secret), 1);
    Records<TaobaokeItemTraits> itemRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, itemExtra] = itemRecords;
    config.Load(itemRecords);
    conditions.app_key = key;
    conditions.app_secret = secret;
    conditions.nick = "velmorapub";
    conditions.cid = "0";
    conditions.page_no = "1";
    TTaobaokeItem items;
    items.Http().SetCaFile(caFile.Path());
    const ATaobaokeItemInfo *rows = nullptr;
    ASSERT_EQ(items.Query(conditions, info, name, xml, rows), 1)
            << items.LastOutcome().transfer.message;

    std::vector<std::pair<std::string, std::string>> addresses{
            {"gateway", name.gateway_url},
            {"picture", (*rows)[0].pic_url},
            {"item link", (*rows)[0].click_url},
    };
    HttpClient http;
    http.SetCaFile(caFile.Path());
    const std::regex link("(?:href|src)=\"([^\"]*)\"");
    for (const std::string &page : {root, (*rows)[0].click_url}) {
        const std::string html = http.Get(page);
        for (std::sregex_iterator at(html.begin(), html.end(), link), end; at != end; ++at) {
            addresses.emplace_back("link of " + page, (*at)[1].str());
        }
    }
    ASSERT_GT(addresses.size(), 6u);
    for (const auto &[what, address] : addresses) {
        EXPECT_EQ(address.rfind(root, 0), 0u) << what << ": " << address;
    }
}

// A client that keeps its connection sends its next requests on it: the sandbox accepts no other.
TEST(ConnectionTest, AClientKeepsItsConnectionOverHttpAndHttps)
{
    const TemporaryFile caFile;
    for (const bool https : {false, true}) {
        const SandboxServer sandbox(https ? HttpsOptions(caFile) : QuietOptions());
        HttpClient http;
        http.SetCaFile(caFile.Path());
        for (const std::string &path : {sandbox.ConfigPath(), std::string("newrank/b_red_1.gif")}) {
            EXPECT_FALSE(http.Get(sandbox.SiteRoot() + path).empty());
        }
        EXPECT_EQ(sandbox.ConnectionsAccepted(), 1u) << (https ? "https" : "http");
    }
}

// The connection latency holds back a new connection's first request, and never a request on a
// kept connection. No time is measured: a wait of ten minutes shows as a request not yet read,
// which the sandbox's stop ends without serving it (the connection closes, or it answers 503).
TEST(ConnectionTest, OnlyANewConnectionWaitsTheConnectionLatency)
{
    auto sandbox = std::make_unique<SandboxServer>(QuietOptions());
    const int port = sandbox->Port();
    {
        httplib::Client kept("127.0.0.1", port);
        kept.set_keep_alive(true);
        ASSERT_TRUE(kept.Get("/"));
        SandboxFaults faults;
        faults.connectionLatency = std::chrono::minutes(10);
        sandbox->SetFaults(faults);
        const auto again = kept.Get("/newrank/b_red_1.gif");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);
    } // closes the kept connection
    EXPECT_EQ(sandbox->ConnectionsAccepted(), 1u);

    auto fresh = std::async(std::launch::async, [port] { return RawGet(port, "/"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sandbox->ConnectionsAccepted() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sandbox->ConnectionsAccepted(), 2u);
    EXPECT_EQ(sandbox->Requests().size(), 2u) << "the new connection's request was read";
    sandbox.reset();
    const RawAnswer answer = fresh.get();
    EXPECT_TRUE(!answer.received || answer.status == 503) << answer.status;
}

struct CodingCase
{
    const char *label;
    std::string path;
    const char *acceptEncoding;
    bool gzip;
};

// Text answers come gzip-encoded to a client that takes gzip (whatever else it offers), and as
// they are to one that does not; pictures come as they are.
TEST(CompressionTest, TextComesGzipEncodedToAClientThatTakesIt)
{
    const SandboxServer sandbox(QuietOptions());
    auto users = BaseParams("taobao.users.get");
    users.insert({{"nicks", "a,"}, {"fields", "nick,created,location.city"}});
    const std::string gateway = SignedPath(sandbox, users);
    const std::string config = "/" + sandbox.ConfigPath();
    const std::string iid = std::to_string(Catalogue().Items().front().iid);
    const CodingCase cases[] = {
            {"gateway, as libcurl offers", gateway, "deflate, gzip, br, zstd", true},
            {"gateway, gzip alone", gateway, "gzip", true},
            {"gateway, nothing offered", gateway, "", false},
            {"gateway, gzip refused", gateway, "gzip;q=0, deflate", false},
            {"gateway, brotli alone", gateway, "br", false},
            {"configuration document", config, "gzip, deflate", true},
            {"home page", "/", "GZIP", true},
            {"item page", "/item?id=" + iid, "*", true},
            {"picture", "/pic/" + iid + ".jpg_160x160.jpg", "gzip", false},
            {"badge", "/newrank/b_red_1.gif", "gzip", false},
    };
    for (const CodingCase &c : cases) {
        httplib::Client client("127.0.0.1", sandbox.Port());
        client.set_decompress(false);
        const auto plain = client.Get(c.path.c_str(), {{"Accept-Encoding", "identity"}});
        const auto coded = client.Get(c.path.c_str(), {{"Accept-Encoding", c.acceptEncoding}});
        client.set_decompress(true);
        const auto decoded = client.Get(c.path.c_str(), {{"Accept-Encoding", c.acceptEncoding}});
        ASSERT_TRUE(plain && coded && decoded) << c.label;
        EXPECT_EQ(plain->status, 200) << c.label;
        EXPECT_FALSE(plain->has_header("Content-Encoding")) << c.label;
        EXPECT_EQ(coded->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "") << c.label;
        EXPECT_EQ(coded->body.starts_with("\x1f\x8b"), c.gzip) << c.label;
        if (c.gzip) {
            EXPECT_LT(coded->body.size(), plain->body.size()) << c.label;
        }
        EXPECT_EQ(decoded->body, plain->body) << c.label;
    }
}

} // namespace

} // namespace velmora
