// The HTTP client against real servers on 127.0.0.1: exact bytes, failures, bounded waits.

#include "clients/HttpClient.h"
#include "clients/SharedTransport.h"
#include "clients/WebAddress.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace velmora {

namespace {

using namespace std::chrono_literals;

TEST(HttpClientTest, ReturnsTheBodyBytesUnchanged)
{
    LoopbackServer server;
    // The explicit length of 10 keeps every byte after the embedded zero byte, which the C-string
    // constructor would cut off; the body therefore checks that the client copies raw bytes rather
    // than text.
    const std::string body("<r>\x00\xE6\xFF\r\n</r>", 10);
    server.SetBody(body);
    HttpClient http;
    EXPECT_EQ(http.Get(server.BaseUrl() + "/x?a=%41&b=c,d"), body);
    ASSERT_EQ(server.Targets().size(), 1u);
    // The server must see the query exactly as written, so the client sends it without decoding or
    // re-encoding the escape and the comma.
    EXPECT_EQ(server.Targets()[0], "/x?a=%41&b=c,d");
}

TEST(HttpClientTest, FailsOnHttpErrorStatus)
{
    LoopbackServer server;
    HttpClient http;
    // Each status is a separate call on the same client, so a failure on one status must not leave
    // the client unable to make the next call.
    for (int status : {404, 500, 503}) {
        server.SetAnswer({status, "<error/>"});
        EXPECT_THROW(http.Get(server.BaseUrl() + "/"), HttpError) << status;
    }
}

TEST(HttpClientTest, FailsOnARefusedConnection)
{
    HttpClient http;
    EXPECT_THROW(http.Get(ClosedSiteRoot()), HttpError);
}

TEST(HttpClientTest, AStalledAnswerEndsInTheReadTimeOut)
{
    LoopbackServer server;
    // The fourth member asks the server to stall instead of answering, so only the client's own
    // read time-out can end the call.
    server.SetAnswer({200, "", "text/xml", true});
    HttpClient http;
    http.SetReadTimeout(300ms);
    EXPECT_THROW(http.Get(server.BaseUrl() + "/"), HttpError);
    EXPECT_EQ(http.LastTransfer().status, TransferStatus::TimedOut) << http.LastTransfer().message;
    // Generous: only a transfer that ignored the time-out would come near it.
    EXPECT_LT(http.LastTransfer().elapsed, 30s);
}

// The failure's own message, or "no failure" when the call returned.
std::string FailureOf(HttpClient &http, const std::string &url)
{
    // Only HttpError is caught; any other exception escapes and fails the calling test.
    try {
        http.Get(url);
    } catch (const HttpError &error) {
        return error.what();
    }
    return "no failure";
}

TEST(HttpClientTest, AStopRequestAbandonsTheTransfer)
{
    LoopbackServer server;
    server.SetAnswer({200, "", "text/xml", true});
    HttpClient http;
    // No time-out can end this call first: only the stop request can.
    http.SetReadTimeout(std::chrono::hours(1));
    // The stop source lives on this thread, and the token handed to the client is what the client
    // watches during the transfer.
    std::stop_source stop;
    http.SetStopToken(stop.get_token());
    // The lambda captures stop by reference; the join below keeps the thread from outliving it.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    // Comparing the exact message, not only the throw, separates a stop from a time-out or a
    // refused connection.
    EXPECT_EQ(FailureOf(http, server.BaseUrl() + "/"), "the transfer was stopped");
    stopper.join();
}

// A server that keeps every read short and finishes only after 8 s, one byte every 50 ms: the
// call must fail on the whole-answer bound (4 x 250 ms) instead of returning the 160 bytes.
TEST(HttpClientTest, AnAnswerThatTricklesInFailsOnTheWholeAnswerBound)
{
    LoopbackServer server;
    server.SetAnswer({.body = std::string(160, 'x'), .trickle = 50ms});

    HttpClient http;
    // Each byte arrives 50 ms after the one before it, well inside 250 ms, so no single read times
    // out; only the bound on the whole answer can end the call.
    http.SetReadTimeout(250ms);
    EXPECT_EQ(FailureOf(http, server.BaseUrl() + "/"), "no whole answer within the time-outs");
}

TEST(HttpClientTest, RefusesAnAnswerOverTheSizeLimit)
{
    LoopbackServer server;
    server.SetBody(std::string(64 * 1024, 'x'));
    HttpClient http;
    // 64 KiB against a 1 KiB limit: the answer is 64 times too large, so the call must throw.
    http.SetMaxBodyBytes(1024);
    EXPECT_THROW(http.Get(server.BaseUrl() + "/"), HttpError);
    // A limit equal to the body's size lets it through, so the limit counts as inclusive.
    http.SetMaxBodyBytes(64 * 1024);
    EXPECT_EQ(http.Get(server.BaseUrl() + "/").size(), 64u * 1024);
}

// `text` repeated until `size` bytes, gzip-encoded a piece at a time, as a server that streams
// a compressed answer makes it; the whole text is never held.
std::string GzipRepeated(std::string_view text, std::size_t size)
{
    z_stream stream{};
    // A window-bits value of 15 plus 16 makes zlib write a gzip header and trailer instead of a
    // zlib wrapper, which the Content-Encoding gzip that the servers send requires.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string piece;
    // The piece holds whole copies of text and reaches at least 64 KiB; for a one-byte text it is
    // exactly 65536 bytes.
    while (piece.size() < 64 * 1024) {
        piece += text;
    }
    std::string compressed;
    std::array<unsigned char, 64 * 1024> out{};
    // Each round feeds the whole piece, and the last round feeds only what remains: for 64 MiB of
    // one-byte text that is 1024 rounds of 65536 bytes, so memory stays near one piece however
    // large the size.
    for (std::size_t done = 0; done < size;) {
        const std::size_t length = std::min(piece.size(), size - done);
        done += length;
        stream.next_in = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_in = static_cast<uInt>(length);
        // Z_FINISH only on the last round closes the stream; calling it earlier would end the gzip
        // member before all the input had gone in.
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // A completely full output buffer means deflate may hold more output, so the loop drains
        // it again until some room is left over.
        do {
            stream.next_out = out.data();
            stream.avail_out = out.size();
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    // Frees zlib's internal state; the compressed bytes are already copied into the returned
    // string.
    deflateEnd(&stream);
    return compressed;
}

TEST(HttpClientTest, AsksForACompressedAnswerAndHandsItOutDecompressed)
{
    const std::string text = "<item><title>连衣裙</title></item>";
    // A thousand copies of text compress into one stream that decompresses back to the expected
    // string built below.
    const std::string compressed = GzipRepeated(text, text.size() * 1000);
    LoopbackServer server;
    std::mutex mutex;
    std::string acceptEncoding;
    // The handler runs on a server thread, so the header it records is guarded by the mutex that
    // the test thread locks before reading it.
    server.Route("/gzip", [&](const httplib::Request &request, httplib::Response &response) {
        {
            const std::lock_guard lock(mutex);
            acceptEncoding = request.get_header_value("Accept-Encoding");
        }
        response.set_header("Content-Encoding", "gzip");
        // A content provider serves the body in pieces, as a streaming server would, instead of in
        // one set_content call.
        response.set_content_provider(
                compressed.size(),
                "text/xml",
                [&](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    // The length is clamped to what remains after offset, so a request for more
                    // than the rest never reads past the end of the compressed string.
                    return sink.write(compressed.data() + offset,
                                      std::min(length, compressed.size() - offset));
                });
    });
    HttpClient http;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        expected += text;
    }
    EXPECT_EQ(http.Get(server.BaseUrl() + "/gzip"), expected);
    const std::lock_guard lock(mutex);
    // The client must have offered gzip in Accept-Encoding; only then does it get compressed bytes
    // from a server that honours the header.
    EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos) << acceptEncoding;
}

// A client that passes answers on keeps a gzip answer as it came, and says so; a plain one stays
// plain.
TEST(HttpClientTest, KeepsAGzipAnswerAsItCameWhenAsked)
{
    const std::string text = "<item><title>连衣裙</title></item>";
    const std::string compressed = GzipRepeated(text, text.size() * 100);
    LoopbackServer server;
    server.SetAnswer({.body = compressed, .contentEncoding = "gzip"});
    HttpClient http;
    // With gzip kept, the returned body is the compressed bytes exactly as served, and
    // LastContentEncoding tells the caller to decompress them.
    http.SetKeepGzip(true);
    EXPECT_EQ(http.Get(server.BaseUrl() + "/"), compressed);
    EXPECT_EQ(http.LastContentEncoding(), "gzip");
    server.SetAnswer({.body = text});
    EXPECT_EQ(http.Get(server.BaseUrl() + "/"), text);
    // An answer without Content-Encoding reports an empty encoding, so no value from the earlier
    // gzip answer carries over.
    EXPECT_EQ(http.LastContentEncoding(), "");
}

// The limit holds for what the answer decompresses to: a small gzip bomb fails as too large
// once the limit is passed, without decompressing the rest into memory.
TEST(HttpClientTest, TheSizeLimitHoldsForTheDecompressedAnswer)
{
    constexpr std::size_t kLimit = 1024 * 1024;

    const struct
    {
        const char *label;
        std::size_t decompressed;
        TransferStatus status;
    } cases[] = {
            {"within the limit", kLimit, TransferStatus::Ok},
            {"a gzip bomb of 64 MiB", 64 * kLimit, TransferStatus::TooLarge},
    };

    // Each case gets a fresh server and client, so the status and body checked belong to that case
    // alone.
    for (const auto &c : cases) {
        LoopbackServer server;
        const std::string compressed = GzipRepeated(std::string(1, '\0'), c.decompressed);
        // The compressed size stays under a quarter of the limit, so only the decompressed size
        // can exceed it; a failure cannot come from the bytes on the wire.
        ASSERT_LT(compressed.size(), kLimit / 4) << c.label;
        server.SetAnswer({.body = compressed, .contentEncoding = "gzip"});
        HttpClient http;
        http.SetMaxBodyBytes(kLimit);
        std::string body;
        try {
            body = http.Get(server.BaseUrl() + "/");
        } catch (const HttpError &) {
        }
        EXPECT_EQ(http.LastTransfer().status, c.status) << c.label;
        // 1 MiB decompresses to exactly the limit and passes; 64 MiB must stop as TooLarge with
        // nothing handed back.
        EXPECT_EQ(body.size(), c.status == TransferStatus::Ok ? c.decompressed : 0) << c.label;
    }
}

TEST(HttpClientTest, RefusesSchemesOtherThanHttpAndHttps)
{
    HttpClient http;
    // Neither address reaches a server: the file scheme is read locally and the ftp one names a
    // scheme that the client refuses.
    EXPECT_THROW(http.Get("file:///etc/hostname"), HttpError);
    EXPECT_THROW(http.Get("ftp://127.0.0.1/"), HttpError);
}

struct AddressCase
{
    const char *label;
    // The address as written, made from the server's "http://127.0.0.1:<port>/".
    std::function<std::string(const std::string &)> written;
    const char *scheme; // as libcurl fetches it; empty: refused
    const char *why;    // the reason given for a refusal
};

// The caller must pass a from that occurs in address; otherwise find returns npos and replace
// throws std::out_of_range.
std::string Replaced(std::string address, const std::string &from, const std::string &to)
{
    return address.replace(address.find(from), from.size(), to);
}

// Each case rewrites the server's own address, so the valid ones point at the running server and
// must reach it.
const AddressCase kAddressCases[] = {
        {"two slashes", [](const std::string &a) { return a; }, "http", ""},
        {"upper-case scheme",
         [](const std::string &a) { return Replaced(a, "http://", "HTTP://"); },
         "http",
         ""},
        {"one slash",
         [](const std::string &a) { return Replaced(a, "http://", "http:/"); },
         "",
         "it needs exactly two slashes after http:"},
        {"three slashes",
         [](const std::string &a) { return Replaced(a, "http://", "http:///"); },
         "",
         "it needs exactly two slashes after http:"},
        {"no scheme",
         [](const std::string &a) { return Replaced(a, "http://", ""); },
         "",
         "it does not begin with http:// or https://"},
        {"a leading space",
         [](const std::string &a) { return " " + a; },
         "",
         "it does not begin with http:// or https://"},
        {"an ftp scheme",
         [](const std::string &a) { return Replaced(a, "http://", "ftp://"); },
         "",
         "its scheme is ftp, not http or https"},
        {"no colon after the scheme",
         [](const std::string &a) { return Replaced(a, "http://", "http//"); },
         "",
         "it does not begin with http:// or https://"},
};

// Each address is fetched only when it is an absolute http:// or https:// one; libcurl, left to
// itself, fetches all but the leading space and the ftp one over http.
TEST(HttpClientTest, FetchesOnlyAbsoluteHttpAndHttpsAddresses)
{
    LoopbackServer server;
    server.SetBody("<ok/>");
    const std::string address = server.BaseUrl() + "/router/rest?a=1";
    for (const AddressCase &c : kAddressCases) {
        // Each check runs on the written form both through the address reader and through a real
        // fetch, and the two must agree.
        const std::string written = c.written(address);
        const WebAddress read = ReadWebAddress(written);
        EXPECT_EQ(read.scheme, c.scheme) << c.label;
        // Validity and a non-empty scheme always go together: a refused address has no scheme.
        EXPECT_EQ(read.valid, *c.scheme != '\0') << c.label;
        // IsPlainHttp holds only for the http scheme, which includes the upper-case one that the
        // reader lowers.
        EXPECT_EQ(IsPlainHttp(written), std::string(c.scheme) == "http") << c.label;
        EXPECT_EQ(read.problem, c.why) << c.label;
        // The reason never quotes the address itself.
        EXPECT_EQ(read.problem.find(written), std::string::npos) << c.label;

        // Counting targets before and after tells whether this case's request reached the server
        // at all.
        const std::size_t before = server.Targets().size();
        HttpClient http;
        std::string body;
        try {
            body = http.Get(written);
        } catch (const HttpError &error) {
            // The thrown message and the message kept in LastTransfer must be the same text.
            EXPECT_EQ(std::string(error.what()), http.LastTransfer().message) << c.label;
        }
        if (read.valid) {
            EXPECT_EQ(body, "<ok/>") << c.label << ": " << http.LastTransfer().message;
            EXPECT_EQ(server.Targets().size(), before + 1) << c.label;
        } else {
            EXPECT_EQ(http.LastTransfer().status, TransferStatus::RefusedScheme) << c.label;
            EXPECT_EQ(http.LastTransfer().message,
                      "not an absolute http:// or https:// address: " + std::string(c.why))
                    << c.label;
            // A refused address is turned down before any request goes out, so the server's count
            // stays the same.
            EXPECT_EQ(server.Targets().size(), before) << c.label << ": sent";
        }
    }
    EXPECT_EQ(ReadWebAddress("HTTPS://127.0.0.1/").scheme, "https");
    // The zero byte is appended as a character because a string literal would stop there; an
    // address with an embedded zero byte must be invalid.
    EXPECT_FALSE(ReadWebAddress(std::string("http://127.0.0.1/") + '\0' + "x").valid);
}

// A self-signed certificate for 127.0.0.1, made for the test and trusted through a CA file.
struct TestCertificate
{
    // The key is declared first, so it exists before the certificate and before the constructor
    // body signs with it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{X509_new(), &X509_free};
    std::filesystem::path pemFile;

    TestCertificate()
    {
        X509 *x = cert.get();
        // Version index 2 is X.509 version 3, which the extensions added below require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from a minute ago to an hour on, so small clock differences cannot make the
        // certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key.get());
        X509_NAME *name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name,
                                   "CN",
                                   MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"),
                                   -1,
                                   -1,
                                   0);
        // Issuer equals subject, which makes the certificate self-signed and able to serve as its
        // own authority in the CA file.
        X509_set_issuer_name(x, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // Both issuer and subject are this certificate, so extension values that refer to the
        // issuer resolve to it.
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(x, extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(x, key.get(), EVP_sha256());
        // The process id and a counter keep the file names distinct, both between test processes
        // and between two certificates alive in one process at once.
        pemFile = std::filesystem::temp_directory_path()
                / ("velmora-test-ca-" + std::to_string(::getpid()) + "-" + std::to_string(++s_made)
                   + ".pem");
        FILE *file = std::fopen(pemFile.c_str(), "w");
        PEM_write_X509(file, x);
        std::fclose(file);
    }

    // Removes the file when the certificate goes, so a changed or deleted copy made elsewhere is
    // not affected.
    ~TestCertificate() { std::filesystem::remove(pemFile); }

    // Counts the certificates made in this process, giving each file its own name.
    static inline int s_made = 0;
};

TEST(HttpClientTest, SpeaksHttpsToATrustedServer)
{
    TestCertificate certificate;
    httplib::SSLServer server(certificate.cert.get(), certificate.key.get());
    server.Get("/router/rest", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("<ok/>", "text/xml");
    });
    // Port 0 binding lets the system choose a free port, and the chosen port becomes part of the
    // URL.
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so the server runs on its own thread until stop is called below.
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/router/rest";

    {
        // Each client is created inside the block, so its connection closes when the block ends.
        HttpClient untrusting;
        EXPECT_THROW(untrusting.Get(url), HttpError) << "an unknown certificate must be refused";
        HttpClient trusting;
        trusting.SetCaFile(certificate.pemFile);
        EXPECT_EQ(trusting.Get(url), "<ok/>");
    } // closes the kept-alive connection, so that the server stops at once

    server.stop();
    serving.join();
}

// An https server of the test's certificate that records the client port of every request, so
// that a test tells a new connection from a kept one.
class RecordingHttpsServer
{
public:
    // The server starts serving in the constructor, so Url works as soon as construction returns.
    RecordingHttpsServer(const TestCertificate &certificate, bool keepConnections)
        : m_server(certificate.cert.get(), certificate.key.get())
    {
        // Request handlers run on server threads, so the recorded ports are guarded by m_mutex.
        m_server.Get("/", [this](const httplib::Request &request, httplib::Response &response) {
            const std::lock_guard lock(m_mutex);
            m_clientPorts.push_back(request.remote_port);
            response.set_content("<ok/>", "text/xml");
        });
        if (!keepConnections) {
            // One request per connection makes the server close each connection after its answer,
            // so every request arrives from a new client port.
            m_server.set_keep_alive_max_count(1);
        }
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The thread starts only after the bind, so m_port already holds the chosen port.
        m_serving = std::thread([this] { m_server.listen_after_bind(); });
    }

    // Stops the listener before joining; joining first would wait forever on the blocking listen.
    ~RecordingHttpsServer()
    {
        m_server.stop();
        m_serving.join();
    }

    RecordingHttpsServer(const RecordingHttpsServer &) = delete;
    RecordingHttpsServer &operator=(const RecordingHttpsServer &) = delete;

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

    std::vector<int> ClientPorts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_clientPorts;
    }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_serving;
    // Mutable so that the const ClientPorts can lock it.
    mutable std::mutex m_mutex;
    std::vector<int> m_clientPorts;
};

// What becomes of the file of extra authorities after the first request.
struct LaterFileCase
{
    const char *label;
    std::function<void(const std::filesystem::path &)> change;
};

// Each change leaves the file unable to vouch for the test's authority, so a later connection
// succeeds only if the content read at first is still used.
const LaterFileCase kLaterFileCases[] = {
        {"removed",
         [](const std::filesystem::path &file) {
             std::filesystem::remove(file);
         }},
        {"replaced by a file without a certificate",
         [](const std::filesystem::path &file) {
             std::ofstream(file) << "velmora\n";
         }},
        {"replaced by another authority",
         [](const std::filesystem::path &file) {
             // The other certificate's file is removed when it goes out of scope, so copying it is
             // done before the lambda returns.
             const TestCertificate other;
             std::filesystem::copy_file(
                     other.pemFile, file, std::filesystem::copy_options::overwrite_existing);
         }},
};

TEST(HttpClientTest, ReadsTheExtraAuthoritiesOnceForEveryLaterConnection)
{
    const TestCertificate certificate;
    // Every answer closes its connection: each request makes a new one, with a new TLS context.
    const RecordingHttpsServer server(certificate, false);
    for (const LaterFileCase &c : kLaterFileCases) {
        // A copy is changed rather than the certificate's own file, which the server's certificate
        // object and later cases still rely on.
        const std::filesystem::path file = certificate.pemFile.string() + ".copy";
        std::filesystem::copy_file(
                certificate.pemFile, file, std::filesystem::copy_options::overwrite_existing);
        // The transport is made from the copy's path, and both clients below share it.
        const auto transport = std::make_shared<const SharedTransport>(file.string());
        HttpClient first;
        first.SetTransport(transport);
        EXPECT_EQ(first.Get(server.Url()), "<ok/>") << c.label;
        // The change comes after the first request, so the transport has already used the file
        // once when it changes.
        c.change(file);
        HttpClient second;
        second.SetTransport(transport);
        std::string body;
        try {
            body = second.Get(server.Url());
            // The first client also makes a fresh connection after the change, which shows that
            // the file content was not read again for either client.
            body += first.Get(server.Url());
        } catch (const HttpError &error) {
            ADD_FAILURE() << c.label << ": " << error.what();
        }
        EXPECT_EQ(body, "<ok/><ok/>") << c.label;
        std::filesystem::remove(file);
    }
    const std::vector<int> ports = server.ClientPorts();
    // Distinct ports show that every request opened its own connection, so none of the successes
    // came from reusing a connection made before the change.
    EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), ports.size())
            << "a connection was kept, so the file was not needed again";
}

TEST(HttpClientTest, ClientsOfOneTransportShareItsConnectionsAndItsTrustAlone)
{
    const TestCertificate certificate;
    const RecordingHttpsServer server(certificate, true);
    // The shared transport trusts the test's authority through its file; clients without it fall
    // back to a transport of their own.
    const auto shared = std::make_shared<const SharedTransport>(certificate.pemFile.string());
    {
        HttpClient configuration;
        HttpClient search;
        configuration.SetTransport(shared);
        search.SetTransport(shared);
        EXPECT_EQ(configuration.Get(server.Url()), "<ok/>");
        EXPECT_EQ(search.Get(server.Url()), "<ok/>");
        EXPECT_EQ(configuration.Get(server.Url()), "<ok/>");
        // Its own transport lacks the extra authority, so the handshake fails and this request
        // never reaches the handler.
        HttpClient untrusting; // a transport of its own, without the extra authority
        EXPECT_THROW(untrusting.Get(server.Url()), HttpError);
        EXPECT_EQ(untrusting.LastTransfer().status, TransferStatus::CertificateRefused);
        // Certificate checks stay on for the shared connections: the host must match too.
        HttpClient byName;
        byName.SetTransport(shared);
        // The certificate names only the IP address, so localhost fails the host check even though
        // the authority is trusted.
        EXPECT_THROW(byName.Get(Replaced(server.Url(), "127.0.0.1", "localhost")), HttpError);
        EXPECT_EQ(byName.LastTransfer().status, TransferStatus::CertificateRefused);
    }
    const std::vector<int> ports = server.ClientPorts();
    // Three requests reach the handler, from the two sharing clients; the two refused handshakes
    // record nothing.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), 1u)
            << "the second client made a connection of its own";
}

} // namespace

} // namespace velmora
