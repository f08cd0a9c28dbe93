#pragma once

// CONTRACT DRAFT: the in-process API of the sandbox marketplace that tests (controller, window,
// fault suite) build on. The sandbox's implementer may add to it but keeps these signatures.

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Fault modes, switched on by the tester only (never by what a request carries). Methods are
// named by the service's method name ("taobao.taobaoke.items.get", ...).
struct SandboxFaults
{
    std::map<std::string, std::chrono::milliseconds> delayBeforeAnswer; // by method
    std::set<std::string> http500;           // answer HTTP 500
    std::set<std::string> truncatedBody;     // cut the answer off halfway
    std::set<std::string> notXml;            // a body that is not XML
    std::map<std::string, int> errorAnswer;  // answer <error_response> with this code
    std::set<std::string> overflowRows;      // more rows than the client's table holds
    std::set<std::string> childInField;      // a field element holding child elements
    std::set<std::string> gbkAnswer;         // declared and encoded as GBK
    enum class Config { Normal, Missing, Partial } config = Config::Normal;
    std::chrono::milliseconds addedLatency{0}; // before every gateway answer
};

struct RecordedRequest
{
    std::string path;                          // "/router/rest", "/newrank/b_red_1.gif", ...
    std::string method;                        // the "method" parameter, or empty
    std::map<std::string, std::string> params; // decoded query parameters
    int status = 0;                            // HTTP status answered
};

struct SandboxOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    std::string appKey = "12009127";
    std::string appSecret; // empty: the built-in sandbox secret
    std::string configDocumentFile; // serve this file as the configuration document instead
    bool hostileSellers = false; // add sellers whose nicks and items hold markup and URL syntax
    SandboxFaults faults;
};

class SandboxServer
{
public:
    explicit SandboxServer(SandboxOptions options = {});
    ~SandboxServer(); // stops serving and joins its threads

    int Port() const;
    std::string SiteRoot() const;      // "http://127.0.0.1:<port>/"
    std::string ConfigPath() const;    // "taoke/<32 hex>/<32 hex>/api.php"
    std::string ConfigUrl() const;     // SiteRoot() + ConfigPath()
    std::string GatewayUrl() const;    // SiteRoot() + "router/rest"
    std::string RankImageBase() const; // SiteRoot() + "newrank/"
    const std::string &AppKey() const;
    const std::string &AppSecret() const;

    void SetFaults(const SandboxFaults &faults); // thread-safe, takes effect for the next request
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
