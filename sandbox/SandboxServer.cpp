#include "sandbox/SandboxServer.h"

#include "common/AnswerCompression.h"
#include "common/CompilerWarnings.h"
#include "sandbox/Catalogue.h"
#include "sandbox/Gateway.h"
#include "sandbox/Links.h"
#include "sandbox/QueryString.h"
#include "sandbox/ReplacedFile.h"
#include "sandbox/SiteContent.h"
#include "sandbox/ThrowAwayAuthority.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace velmora {

namespace {

constexpr std::string_view kConfigPath = VELMORA_CONFIG_PATH;
constexpr std::string_view kGatewayPath = "/router/rest";
// One thread per connection, kept ones included.
constexpr std::size_t kWorkerThreads = 64;
constexpr std::size_t kStreamChunk = std::size_t{64} * 1024;
constexpr std::chrono::seconds kStartTimeout{5};
constexpr std::size_t kMaxRecordedRequests = 10000;
// An authority's certificate is public: clients run by any user read it.
constexpr unsigned kCertificateFileMode = 0644;

std::string RandomSecret()
{
    std::random_device device;
    constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (int i = 0; i < 32; ++i) {
        secret += kHex[device() % 16];
    }
    return secret;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the configuration file " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The library's default adds SO_REUSEPORT, with which a second server binds a port that one already
// listens on and the kernel shares the connections between the two. SO_REUSEADDR alone lets a
// restart take the port over from connections still closing, and nothing more.
void ExclusivePortOptions(int socket)
{
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Why the port cannot be bound, from a bind of our own made as the server's was; the library
// keeps the reason to itself.
std::string BindFailure(const std::string &host, int port)
{
    const std::string address = host + ":" + std::to_string(port);
    in_addr ip{};
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0 || inet_pton(AF_INET, host.c_str(), &ip) != 1) {
        if (probe >= 0) {
            close(probe);
        }
        return "cannot listen on " + address;
    }
    ExclusivePortOptions(probe);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr = ip;
    const bool bound = bind(probe, reinterpret_cast<const sockaddr *>(&where), sizeof(where)) == 0;
    const int error = bound ? 0 : errno;
    close(probe);
    if (error == EADDRINUSE) {
        return "port " + std::to_string(port) + " is taken: another program listens there";
    }
    return "cannot listen on " + address
            + (error != 0 ? ": " + std::generic_category().message(error) : std::string{});
}

// The library's pool of threads, one task per accepted connection, with a step of ours before
// the library reads the connection's first request.
class ConnectionQueue : public httplib::TaskQueue
{
public:
    ConnectionQueue(std::size_t threads, std::function<void()> beforeFirstRequest)
        : m_pool(threads)
        , m_beforeFirstRequest(std::move(beforeFirstRequest))
    {}

    void enqueue(std::function<void()> connection) override
    {
        m_pool.enqueue([this, connection = std::move(connection)] {
            m_beforeFirstRequest();
            connection();
        });
    }

    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::function<void()> m_beforeFirstRequest;
};

std::unique_ptr<httplib::Server> NewServer(const std::optional<ThrowAwayAuthority> &authority)
{
    if (!authority) {
        return std::make_unique<httplib::Server>();
    }
    auto server = std::make_unique<httplib::SSLServer>(authority->ServerCertificate(),
                                                       authority->ServerKey());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot serve https with the sandbox's certificate");
    }
    return server;
}

std::map<std::string, std::string> FirstValues(const QueryParams &params)
{
    std::map<std::string, std::string> values;
    for (const auto &[name, value] : params) {
        values.emplace(name, value);
    }
    return values;
}

} // namespace

// The per-request log line of a streamed reply waits for the end of its body, so that its time
// covers the whole transfer; Handle fills it in once the reply is decided.
struct DeferredLog
{
    bool streamed = false;
    std::function<void()> write;
};

struct SandboxServer::Impl
{
    explicit Impl(SandboxOptions sandboxOptions);
    ~Impl();

    void Handle(const httplib::Request &request, httplib::Response &response);
    void SendBody(const httplib::Request &request, httplib::Response &response);
    std::string Route(const httplib::Request &request,
                      httplib::Response &response,
                      const std::shared_ptr<DeferredLog> &log);
    std::string ServeGateway(const httplib::Request &request,
                             const SandboxFaults &current,
                             httplib::Response &response,
                             const std::shared_ptr<DeferredLog> &log);
    void Stream(GatewayReply reply,
                httplib::Response &response,
                const std::shared_ptr<DeferredLog> &log);
    void OnNewConnection();
    bool WaitUnlessStopping(std::chrono::milliseconds wait);
    bool Stopping();
    SandboxFaults Faults() const;
    std::uint64_t RecordArrival(const std::string &path, const QueryParams &params);
    void RecordStatus(std::uint64_t id, int status);
    void Log(const std::string &requestMethod,
             const std::string &path,
             const std::string &method,
             int status,
             const std::string &outcome,
             std::chrono::steady_clock::duration elapsed) const;

    SandboxOptions options;
    std::string appSecret;
    std::string configFileText;
    Catalogue catalogue;
    Gateway gateway;
    std::optional<ThrowAwayAuthority> authority; // made at start when serving https
    std::string authorityPem;
    std::unique_ptr<httplib::Server> server;
    int port = 0;
    std::string siteRoot;
    std::optional<SiteContent> site; // made once the port is known

    mutable std::mutex faultsMutex;
    SandboxFaults faults;
    mutable std::mutex requestsMutex;
    std::deque<std::pair<std::uint64_t, RecordedRequest>> requests;
    std::uint64_t nextRequestId = 0;
    std::atomic<std::size_t> connectionsAccepted{0};
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::thread listener;
};

SandboxServer::Impl::Impl(SandboxOptions sandboxOptions)
    : options(std::move(sandboxOptions))
    , appSecret(options.appSecret.empty() ? RandomSecret() : options.appSecret)
    , configFileText(options.configDocumentFile.empty() ? std::string{}
                                                        : ReadFile(options.configDocumentFile))
    , catalogue(options.hostileSellers)
    , gateway(catalogue, {options.appKey, appSecret}, options.dialect)
    , faults(options.faults)
{
    if (options.https) {
        authority.emplace();
        authorityPem = authority->CertificatePem();
    }
    server = NewServer(authority);
    server->new_task_queue = [this] {
        return new ConnectionQueue(kWorkerThreads, [this] { OnNewConnection(); });
    };
    // Without it, an answer written in two parts waits for the client's delayed acknowledgement
    // on a reused connection: about 40 ms that no real gateway adds.
    server->set_tcp_nodelay(true);
    server->set_keep_alive_timeout(std::max<std::time_t>(1, options.keepAlive.count()));
    server->set_keep_alive_max_count(100);
    server->set_socket_options(ExclusivePortOptions);
    server->Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        Handle(request, response);
    });
    port = options.port == 0
            ? server->bind_to_any_port(options.host)
            : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        throw std::runtime_error(BindFailure(options.host, options.port));
    }
    // Before anyone learns the port: whoever reads the port finds the file complete.
    if (!options.caFile.empty() && authority) {
        ReplaceFile(options.caFile, authorityPem, kCertificateFileMode);
    }
    siteRoot = (options.https ? "https://" : "http://") + options.host + ":" + std::to_string(port)
            + "/";
    site.emplace(catalogue,
                 ConfigValues{options.appKey, appSecret, siteRoot + "router/rest"},
                 siteRoot,
                 std::string(kConfigPath),
                 configFileText,
                 options.dialect);

    // The socket listens already; wait until the accept loop runs, so that stop() reaches it.
    listener = std::thread([this] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SandboxServer::Impl::~Impl()
{
    {
        const std::lock_guard lock(stopMutex);
        stopping = true;
    }
    stopSignal.notify_all();
    server->stop();
    if (listener.joinable()) {
        listener.join();
    }
}

void SandboxServer::Impl::Handle(const httplib::Request &request, httplib::Response &response)
{
    const auto start = std::chrono::steady_clock::now();
    const QueryParams &params = request.params;
    const std::uint64_t id = RecordArrival(request.path, params);
    const auto deferred = std::make_shared<DeferredLog>();
    std::string outcome;
    try {
        outcome = Route(request, response, deferred);
    } catch (const std::exception &error) {
        response.status = 500;
        response.set_content("Internal Server Error\n", "text/plain;charset=UTF-8");
        outcome = std::string("failed: ") + error.what();
    }
    const std::string method =
            request.path == kGatewayPath ? ParamValue(params, "method") : std::string{};
    RecordStatus(id, response.status);
    auto log = [this,
                requestMethod = request.method,
                path = request.path,
                method,
                status = response.status,
                outcome,
                start] {
        Log(requestMethod, path, method, status, outcome, std::chrono::steady_clock::now() - start);
    };
    if (deferred->streamed) {
        deferred->write = std::move(log);
    } else {
        SendBody(request, response);
        log();
    }
}

// Hands the body out gzip-encoded when the client takes gzip and the content is text. The body
// goes through a provider of known length, which the library never compresses by itself: left to
// it, it would pick brotli at its slowest setting for every client that offers brotli. While the
// server stops, the library sends no provider's bytes, so the last answers go out as they are.
void SandboxServer::Impl::SendBody(const httplib::Request &request, httplib::Response &response)
{
    if (response.body.empty() || Stopping()) {
        return;
    }
    const std::string contentType = response.get_header_value("Content-Type");
    const auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    response.headers.erase("Content-Type");
    if (IsCompressible(contentType)) {
        response.set_header("Vary", "Accept-Encoding");
        if (AcceptsGzip(request.get_header_value("Accept-Encoding"))) {
            *body = Gzip(*body);
            response.set_header("Content-Encoding", "gzip");
        }
    }
    response.set_content_provider(
            body->size(),
            contentType,
            [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
}

std::string SandboxServer::Impl::Route(const httplib::Request &request,
                                       httplib::Response &response,
                                       const std::shared_ptr<DeferredLog> &log)
{
    const std::string &path = request.path;
    const QueryParams &params = request.params;
    const SandboxFaults current = Faults();
    const bool gatewayRequest = path == kGatewayPath;
    auto wait = current.everyAnswerLatency;
    if (gatewayRequest) {
        wait += current.addedLatency;
        if (const auto delay = current.delayBeforeAnswer.find(ParamValue(params, "method"));
            delay != current.delayBeforeAnswer.end()) {
            wait += delay->second;
        }
    }
    // A request read while the sandbox stops (one whose connection waited until then, say) is
    // not served either.
    if ((wait.count() > 0 && !WaitUnlessStopping(wait)) || Stopping()) {
        response.status = 503;
        response.set_content("Stopping\n", "text/plain;charset=UTF-8");
        return "stopped while waiting";
    }
    if (gatewayRequest) {
        return ServeGateway(request, current, response, log);
    }
    SiteAnswer answer = site->Answer(path, params, current.config);
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType);
    if (!answer.cacheControl.empty()) {
        response.set_header("Cache-Control", answer.cacheControl);
    }
    return answer.outcome;
}

std::string SandboxServer::Impl::ServeGateway(const httplib::Request &request,
                                              const SandboxFaults &current,
                                              httplib::Response &response,
                                              const std::shared_ptr<DeferredLog> &log)
{
    GatewayReply reply =
            gateway.Answer(request.params, SentPairs(request.target), siteRoot, current);
    std::string outcome = reply.outcome;
    response.status = reply.status;
    if (reply.streamed) {
        Stream(std::move(reply), response, log);
    } else {
        response.set_content(reply.body, reply.contentType);
    }
    return outcome;
}

// Sends the reply's body padded with blanks to its length, in chunks, never holding the whole
// answer; closes the connection at cutAt when that comes first. The log line is written when the
// transfer has ended, whether whole or cut off.
void SandboxServer::Impl::Stream(GatewayReply reply,
                                 httplib::Response &response,
                                 const std::shared_ptr<DeferredLog> &log)
{
    log->streamed = true;
    const auto shared = std::make_shared<GatewayReply>(std::move(reply));
    response.set_content_provider(
            shared->length,
            shared->contentType,
            [this, shared](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (offset >= shared->cutAt || Stopping()) {
                    return false;
                }
                const std::size_t end =
                        std::min({offset + length, offset + kStreamChunk, shared->cutAt});
                std::string chunk;
                if (offset < shared->body.size()) {
                    chunk = shared->body.substr(offset, end - offset);
                }
                chunk.resize(end - offset, ' ');
                return sink.write(chunk.data(), chunk.size());
            },
            [log](bool) {
                if (log->write) {
                    log->write();
                }
            });
}

void SandboxServer::Impl::OnNewConnection()
{
    ++connectionsAccepted;
    if (const auto wait = Faults().connectionLatency; wait.count() > 0) {
        // Stopping ends the wait; the library then closes the connection unread.
        WaitUnlessStopping(wait);
    }
}

bool SandboxServer::Impl::WaitUnlessStopping(std::chrono::milliseconds wait)
{
    std::unique_lock lock(stopMutex);
    return !stopSignal.wait_for(lock, wait, [this] { return stopping; });
}

bool SandboxServer::Impl::Stopping()
{
    const std::lock_guard lock(stopMutex);
    return stopping;
}

SandboxFaults SandboxServer::Impl::Faults() const
{
    const std::lock_guard lock(faultsMutex);
    return faults;
}

std::uint64_t SandboxServer::Impl::RecordArrival(const std::string &path, const QueryParams &params)
{
    RecordedRequest recorded{path, ParamValue(params, "method"), FirstValues(params), 0};
    const std::lock_guard lock(requestsMutex);
    requests.emplace_back(nextRequestId, std::move(recorded));
    if (requests.size() > kMaxRecordedRequests) {
        requests.pop_front();
    }
    return nextRequestId++;
}

void SandboxServer::Impl::RecordStatus(std::uint64_t id, int status)
{
    const std::lock_guard lock(requestsMutex);
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->first == id) {
            it->second.status = status;
            return;
        }
    }
}

// Names the path and the method only: the query carries the signature and may carry the secret
// of a careless caller.
// GCC 12 at -O3 takes these std::string concatenations for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

void SandboxServer::Impl::Log(const std::string &requestMethod,
                              const std::string &path,
                              const std::string &method,
                              int status,
                              const std::string &outcome,
                              std::chrono::steady_clock::duration elapsed) const
{
    if (!options.logRequests) {
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::string line = "velmora-sandbox: " + requestMethod + " " + path;
    if (!method.empty()) {
        line += " " + method;
    }
    line += " " + std::to_string(status) + " " + outcome + " " + std::to_string(ms) + " ms\n";
    std::fputs(line.c_str(), stderr);
}

VELMORA_GCC_RESTORE

SandboxServer::SandboxServer(SandboxOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options)))
{}

SandboxServer::~SandboxServer() = default;

int SandboxServer::Port() const
{
    return m_impl->port;
}

std::string SandboxServer::SiteRoot() const
{
    return m_impl->siteRoot;
}

std::string SandboxServer::ConfigPath() const
{
    return std::string(kConfigPath);
}

std::string SandboxServer::ConfigUrl() const
{
    return SiteRoot() + ConfigPath();
}

std::string SandboxServer::GatewayUrl() const
{
    return SiteRoot() + "router/rest";
}

std::string SandboxServer::RankImageBase() const
{
    return SiteRoot() + "newrank/";
}

std::string SandboxServer::SearchPage() const
{
    return SiteRoot() + "search";
}

std::string SandboxServer::PublisherId() const
{
    return std::string(kPublisherId);
}

const std::string &SandboxServer::AppKey() const
{
    return m_impl->options.appKey;
}

const std::string &SandboxServer::AppSecret() const
{
    return m_impl->appSecret;
}

const std::string &SandboxServer::AuthorityPem() const
{
    return m_impl->authorityPem;
}

void SandboxServer::SetFaults(const SandboxFaults &faults)
{
    const std::lock_guard lock(m_impl->faultsMutex);
    m_impl->faults = faults;
}

std::size_t SandboxServer::ConnectionsAccepted() const
{
    return m_impl->connectionsAccepted;
}

std::vector<RecordedRequest> SandboxServer::Requests() const
{
    const std::lock_guard lock(m_impl->requestsMutex);
    std::vector<RecordedRequest> requests;
    requests.reserve(m_impl->requests.size());
    for (const auto &[id, request] : m_impl->requests) {
        requests.push_back(request);
    }
    return requests;
}

void SandboxServer::ClearRequests()
{
    const std::lock_guard lock(m_impl->requestsMutex);
    m_impl->requests.clear();
}

} // namespace velmora
