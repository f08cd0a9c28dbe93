#pragma once

// The sandbox marketplace: one local HTTP server standing in for the marketplace's REST gateway,
// the publisher's configuration server and the image host. Tests start it in-process on port 0;
// velmora-sandbox runs it on its own.

#include "sandbox/Dialect.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora {

// Fault modes, switched on by the tester only (never by what a request carries). Methods are
// named by the service's method name ("taobao.taobaoke.items.get", ...). In today's dialect a
// JSON answer takes every fault but gbk, which only an XML answer takes.
struct SandboxFaults
{
    std::map<std::string, std::chrono::milliseconds> delayBeforeAnswer; // by method
    std::set<std::string> http500;                                      // answer HTTP 500
    std::set<std::string> truncatedBody;    // cut the answer off halfway
    std::set<std::string> notXml;           // a body that is not XML
    std::map<std::string, int> errorAnswer; // answer <error_response> with this code
    std::set<std::string> overflowRows;     // more rows than the client's table holds
    std::set<std::string> childInField;     // a field element holding child elements
    std::set<std::string> gbkAnswer;        // declared and encoded as GBK
    enum class Config {
        Normal,
        Missing,
        Partial
    } config = Config::Normal;
    std::chrono::milliseconds addedLatency{0}; // before every gateway answer
    // Before every answer of any kind: gateway, configuration document, pictures, badges and
    // pages, as a shopper far from the servers sees them; adds to the waits above.
    std::chrono::milliseconds everyAnswerLatency{0};
    // Once for every new connection, between accepting it and reading its first request (or its
    // TLS handshake), as the handshakes of a connection over a long path cost; a request on a
    // kept connection does not wait it.
    std::chrono::milliseconds connectionLatency{0};
    // An answer of exactly this many bytes: the method's answer followed by blanks (or cut off
    // when it is longer), streamed without being built in memory.
    std::map<std::string, std::size_t> answerSize;
    std::set<std::string> malformedUtf8; // invalid UTF-8 bytes inside the answer's first text
    // The titles, nicks and locations of the answer's rows hold nothing but '"', 8,000,000 of
    // them in all (Gateway.h: kHugeFieldsQuotes).
    std::set<std::string> hugeFields;
    // The answer keeps its first few items alone, and each of their item links is an address
    // just within the longest that the browser engine opens, '\'' after its host
    // (Gateway.h: kLongLinksItems, kLongLinkCharacters).
    std::set<std::string> longLinks;
};

struct RecordedRequest
{
    std::string path;                          // "/router/rest", "/newrank/b_red_1.gif", ...
    std::string method;                        // the "method" parameter, or empty
    std::map<std::string, std::string> params; // decoded query parameters
    int status = 0;                            // HTTP status answered; 0 while being answered
};

struct SandboxOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    std::string appKey = "12009127";
    std::string appSecret; // empty: a random secret made at start
    // The gateway's dialect: the six methods of 2010, or today's affiliate methods with the
    // configuration document for them.
    Dialect dialect = Dialect::Of2010;
    // Serve this file as the configuration document instead; "@GATEWAY_URL@", "@APP_KEY@",
    // "@APP_SECRET@", "@PID@" and "@SEARCH_PAGE@" in it are replaced by the sandbox's own values.
    std::string configDocumentFile;
    bool hostileSellers = false; // add sellers whose nicks and items hold markup and URL syntax
    // Serve https with a certificate for 127.0.0.1 and localhost from an authority made at
    // start (ThrowAwayAuthority); every address the sandbox hands out is then an https one.
    bool https = false;
    // Where the authority's certificate (PEM) is written before the server listens; with
    // https, a client trusts the sandbox by adding this file to its trust.
    std::string caFile;
    bool logRequests = true; // one line per request on stderr
    // How long a kept connection may idle before the sandbox closes it (whole seconds, at least
    // one). The sandbox's stop waits for idle kept connections to end, up to this long, so a
    // longer time suits a sandbox whose clients close their connections before it stops.
    std::chrono::seconds keepAlive{1};
    SandboxFaults faults;
};

class SandboxServer
{
public:
    // Binds and starts serving before it returns; raises std::runtime_error when it cannot.
    explicit SandboxServer(SandboxOptions options = {});
    ~SandboxServer(); // stops serving and joins its threads
    SandboxServer(const SandboxServer &) = delete;
    SandboxServer &operator=(const SandboxServer &) = delete;

    int Port() const;
    std::string SiteRoot() const;      // "http://127.0.0.1:<port>/", or "https://..."
    std::string ConfigPath() const;    // "taoke/<32 hex>/<32 hex>/api.php"
    std::string ConfigUrl() const;     // SiteRoot() + ConfigPath()
    std::string GatewayUrl() const;    // SiteRoot() + "router/rest"
    std::string RankImageBase() const; // SiteRoot() + "newrank/"
    std::string SearchPage() const;    // SiteRoot() + "search", today's document's @SEARCH_PAGE@
    // The publisher id that today's document hands out (@PID@); its last number is the adzone
    // that today's item search and link converter take.
    std::string PublisherId() const;
    const std::string &AppKey() const;
    const std::string &AppSecret() const;
    // The certificate (PEM) of the authority that issued the server's certificate; empty over
    // plain http.
    const std::string &AuthorityPem() const;

    void SetFaults(const SandboxFaults &faults); // thread-safe, takes effect for the next request
    // The connections accepted since the start: a client that keeps its connection for its next
    // request adds none.
    std::size_t ConnectionsAccepted() const;
    // The requests received, in order of arrival; the latest 10000 are kept.
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmora
