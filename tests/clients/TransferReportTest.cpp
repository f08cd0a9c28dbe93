// The HTTP client's report of its last transfer: why it failed, the status and the time taken.

#include "clients/HttpClient.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// One transfer scenario: what the loopback server answers, an optional change to the client before
// the request, how the URL is built, and the status and HTTP code the report must then hold.
struct ReportCase
{
    const char *label;
    LoopbackServer::Answer answer;
    std::function<void(HttpClient &)> prepare;
    std::function<std::string(const LoopbackServer &)> url;
    TransferStatus status;
    // Zero in the rows where no HTTP answer arrives (refused connection, refused scheme). The
    // too-large row still expects the server's 200.
    long httpStatus;
};

std::string ServerRoot(const LoopbackServer &server)
{
    return server.BaseUrl() + "/";
}

// The too-large row sends 4096 bytes against a 1024-byte limit set through prepare. The last two
// rows never reach the server, so their answer is left empty.
const ReportCase kCases[] = {
        {"answered", {200, "<ok/>"}, {}, ServerRoot, TransferStatus::Ok, 200},
        {"http 404", {404, "<e/>"}, {}, ServerRoot, TransferStatus::HttpStatus, 404},
        {"http 503", {503, "<e/>"}, {}, ServerRoot, TransferStatus::HttpStatus, 503},
        {"over the size limit",
         {200, std::string(4096, 'x')},
         [](HttpClient &http) { http.SetMaxBodyBytes(1024); },
         ServerRoot,
         TransferStatus::TooLarge,
         200},
        {"refused connection",
         {},
         {},
         [](const LoopbackServer &) { return ClosedSiteRoot(); },
         TransferStatus::ConnectionRefused,
         0},
        {"file scheme",
         {},
         {},
         [](const LoopbackServer &) { return std::string("file:///etc/hostname"); },
         TransferStatus::RefusedScheme,
         0},
};

TEST(TransferReportTest, SaysWhyTheLastTransferEndedAsItDid)
{
    // A fresh server and client for each case, so no report carries over from an earlier case.
    for (const ReportCase &c : kCases) {
        LoopbackServer server;
        server.SetAnswer(c.answer);
        HttpClient http;
        if (c.prepare) {
            c.prepare(http);
        }
        const std::string url = c.url(server);
        // Get reports failure by throwing HttpError. The lambda turns that into a flag so the
        // report can be checked whether or not the call threw.
        const bool failed = [&] {
            try {
                http.Get(url);
                return false;
            } catch (const HttpError &) {
                return true;
            }
        }();
        const TransferReport &report = http.LastTransfer();
        // Every status but Ok must throw, and a message must be present exactly when the status is
        // not Ok.
        EXPECT_EQ(failed, c.status != TransferStatus::Ok) << c.label;
        EXPECT_EQ(report.status, c.status) << c.label << ": " << report.message;
        EXPECT_EQ(report.httpStatus, c.httpStatus) << c.label;
        EXPECT_EQ(report.message.empty(), c.status == TransferStatus::Ok) << c.label;
        EXPECT_EQ(report.message.find(url), std::string::npos) << c.label << ": never the URL";
    }
}

TEST(TransferReportTest, ANewTransferReplacesTheLastReport)
{
    LoopbackServer server;
    HttpClient http;
    // The three requests share one client, so each report must show only its own transfer: a 500
    // status, then a stalled answer ended by a 200 ms read time-out, then a plain success that
    // replaces both.
    server.SetAnswer({500, "<e/>"});
    EXPECT_THROW(http.Get(server.BaseUrl() + "/"), HttpError);
    EXPECT_EQ(http.LastTransfer().message, "HTTP status 500");
    // The answer with its fourth field set is the stalled one that the read time-out below must
    // end.
    server.SetAnswer({200, "<ok/>", "text/xml", true});
    http.SetReadTimeout(200ms);
    EXPECT_THROW(http.Get(server.BaseUrl() + "/"), HttpError);
    EXPECT_EQ(http.LastTransfer().status, TransferStatus::TimedOut);
    // The stalled answer held the transfer at least as long as the read time-out.
    EXPECT_GE(http.LastTransfer().elapsed, 200ms);
    server.SetAnswer({200, "<ok/>"});
    EXPECT_EQ(http.Get(server.BaseUrl() + "/"), "<ok/>");
    EXPECT_EQ(http.LastTransfer().status, TransferStatus::Ok);
    EXPECT_EQ(http.LastTransfer().httpStatus, 200);
}

} // namespace

} // namespace velmora
