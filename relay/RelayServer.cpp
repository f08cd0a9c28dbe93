#include "relay/RelayServer.h"

#include "common/AnswerCompression.h"
#include "relay/GatewayForwarder.h"
#include "relay/PublicDocument.h"
#include "relay/RateLimiter.h"
#include "relay/RelayMetrics.h"
#include "relay/RelayPolicy.h"
#include "relay/RelayRequest.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace velmora {

namespace {

constexpr std::string_view kGatewayPath = "/router/rest";
constexpr std::string_view kBuildDocumentPath = VELMORA_CONFIG_PATH;
// What one request may bring with it: its request line and headers, within this.
constexpr std::size_t kConnectionMemory = std::size_t{32} * 1024;
constexpr unsigned kPollingThreads = 2;
// Connections the library takes beyond the relay's bound, to close them at once: at its own
// bound it stops accepting, and a client over it would wait unanswered in the listen queue.
constexpr unsigned kRefusedConnectionsAtOnce = 64;

// One request's state from its first line to its answer. A request waiting for the gateway is
// suspended; the pool thread that has the answer puts it here and resumes the connection.
struct Exchange
{
    std::string uri; // as the client sent it, query included
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string client;
    std::string method; // the service method, once checked
    bool json = false;
    bool headersTaken = false; // the access handler's first call, which answers nothing
    bool suspended = false;
    bool answered = false; // the pool thread has put the answer
    std::shared_ptr<const CachedAnswer> answer;
};

std::string AddressText(const sockaddr *address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET) {
        inet_ntop(AF_INET,
                  &reinterpret_cast<const sockaddr_in *>(address)->sin_addr,
                  text,
                  sizeof text);
    } else if (address && address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6,
                  &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr,
                  text,
                  sizeof text);
    }
    return text;
}

// The absolute path of the public document: the configured one, or the build's.
std::string ServedPath(const std::string &configured)
{
    // Appended, not "/" + text: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string path(1, '/');
    path.append(configured.empty() ? kBuildDocumentPath : std::string_view(configured));
    return path;
}

// What a log line may quote of a client's words: printable ASCII, cut short.
std::string Printable(std::string_view text)
{
    constexpr std::size_t kShown = 80;
    std::string out;
    for (const char c : text.substr(0, kShown)) {
        out += c > 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

} // namespace

struct RelayServer::Impl
{
    Impl(const std::string &privateDocument, RelaySettings relaySettings)
        : settings(std::move(relaySettings))
        , policy(privateDocument, settings.defaultGateway)
        , metrics(MethodNames(policy))
        , cache(settings.cacheAddress.empty() ? MakeMemoryCache(settings.cacheBytes)
                                              : MakeRedisCache(settings.cacheAddress))
        , limiter(settings.rate, settings.burst)
        , forwarder(*cache,
                    metrics,
                    {settings.gatewayThreads,
                     settings.maxWaiting,
                     settings.gatewayTimeout,
                     settings.caFile})
        , documentPath(ServedPath(settings.documentPath))
    {
        Start();
        const std::string listening = Url();
        publicDocument =
                MakePublicDocument(privateDocument,
                                   policy.AppSecret(),
                                   settings.publicUrl.empty() ? listening : settings.publicUrl);
    }

    ~Impl()
    {
        // The daemon must not stop with a request suspended: ending the forwarder answers every
        // one that waits, and refuses any that comes after. (No MHD_quiesce_daemon first: it
        // takes the listening socket out of each polling thread's epoll set from this thread,
        // while a thread at its share of the connection bound may be taking it out itself, and
        // the library aborts when the second removal fails.)
        forwarder.Stop();
        if (daemon) {
            MHD_stop_daemon(daemon);
        }
    }

    static std::vector<std::string> MethodNames(const RelayPolicy &policy)
    {
        std::vector<std::string> names;
        for (const RelayMethod &method : policy.Methods()) {
            names.push_back(method.method);
        }
        return names;
    }

    void Start()
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(settings.port));
        if (inet_pton(AF_INET, settings.address.c_str(), &where.sin_addr) != 1) {
            throw std::runtime_error("cannot listen on " + settings.address
                                     + ": not an IPv4 address");
        }
        daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME,
                                  static_cast<std::uint16_t>(settings.port),
                                  &Impl::Admit,
                                  this,
                                  &Impl::Handle,
                                  this,
                                  MHD_OPTION_SOCK_ADDR,
                                  &where,
                                  MHD_OPTION_THREAD_POOL_SIZE,
                                  kPollingThreads,
                                  MHD_OPTION_CONNECTION_LIMIT,
                                  settings.maxConnections + kRefusedConnectionsAtOnce,
                                  MHD_OPTION_CONNECTION_TIMEOUT,
                                  static_cast<unsigned>(settings.clientTimeout.count()),
                                  MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                                  kConnectionMemory,
                                  MHD_OPTION_URI_LOG_CALLBACK,
                                  &Impl::Begin,
                                  this,
                                  MHD_OPTION_NOTIFY_COMPLETED,
                                  &Impl::End,
                                  this,
                                  MHD_OPTION_NOTIFY_CONNECTION,
                                  &Impl::Track,
                                  this,
                                  MHD_OPTION_END);
        if (!daemon) {
            throw std::runtime_error("cannot listen on " + settings.address + ":"
                                     + std::to_string(settings.port)
                                     + " (taken, or not an address of this machine)");
        }
        const MHD_DaemonInfo *info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
        port = info ? info->port : settings.port;
    }

    std::string Url() const
    {
        return "http://" + settings.address + ":" + std::to_string(port) + "/";
    }

    // A connection over the bound is closed as soon as it is accepted.
    static MHD_Result Admit(void *self, const sockaddr *, socklen_t)
    {
        auto *impl = static_cast<Impl *>(self);
        if (impl->openConnections.load() < impl->settings.maxConnections) {
            return MHD_YES;
        }
        impl->metrics.CountRefusal("connections");
        return MHD_NO;
    }

    // Each connection owns the state of its request, made when it opens and freed when it
    // closes: the library calls End only for a request that reached the access handler, not for
    // one it refused itself (a request line or headers over the bound).
    static void
    Track(void *self, MHD_Connection *, void **connectionState, MHD_ConnectionNotificationCode code)
    {
        auto *impl = static_cast<Impl *>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            ++impl->openConnections;
            *connectionState = new Exchange;
        } else {
            --impl->openConnections;
            delete static_cast<Exchange *>(*connectionState);
            *connectionState = nullptr;
        }
    }

    // A request begins: the connection's state starts afresh with the URI as the client sent it.
    static void *Begin(void *, const char *uri, MHD_Connection *connection)
    {
        const MHD_ConnectionInfo *info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto *exchange = info ? static_cast<Exchange *>(info->socket_context) : nullptr;
        if (!exchange) {
            return nullptr;
        }
        *exchange = Exchange{};
        exchange->uri = uri ? uri : "";
        return exchange;
    }

    static void End(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
    {
        *context = nullptr;
    }

    static MHD_Result Handle(void *self,
                             MHD_Connection *connection,
                             const char *,
                             const char *method,
                             const char *,
                             const char *,
                             size_t *uploadSize,
                             void **context)
    {
        auto *exchange = static_cast<Exchange *>(*context);
        if (!exchange) {
            return MHD_NO;
        }
        // An answer queued in the first call, before the library knows the request has no
        // body, goes out with "Connection: close": a client's kept connection would be lost.
        if (!exchange->headersTaken) {
            exchange->headersTaken = true;
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0; // a body is never read: the relay serves GET only
            return MHD_YES;
        }
        return static_cast<Impl *>(self)->Serve(connection, method, *exchange);
    }

    std::string ClientOf(MHD_Connection *connection) const
    {
        const MHD_ConnectionInfo *info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        std::string peer = AddressText(info ? info->client_addr : nullptr);
        if (std::ranges::find(settings.trustedProxies, peer) == settings.trustedProxies.end()) {
            return peer;
        }
        // The proxy appends the address it was reached from: the last one not a proxy of ours.
        const char *forwarded =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For");
        std::string_view list = forwarded ? forwarded : "";
        while (!list.empty()) {
            const std::size_t comma = list.rfind(',');
            std::string_view entry =
                    comma == std::string_view::npos ? list : list.substr(comma + 1);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(0, comma);
            while (entry.starts_with(' ')) {
                entry.remove_prefix(1);
            }
            while (entry.ends_with(' ')) {
                entry.remove_suffix(1);
            }
            const std::string address(entry);
            if (std::ranges::find(settings.trustedProxies, address)
                == settings.trustedProxies.end()) {
                return address;
            }
        }
        return peer;
    }

    MHD_Result Serve(MHD_Connection *connection, std::string_view method, Exchange &exchange)
    {
        if (exchange.suspended) {
            return Resumed(connection, exchange);
        }
        exchange.client = ClientOf(connection);
        const std::string_view uri = exchange.uri;
        const std::string_view path = uri.substr(0, uri.find('?'));
        const std::string_view query =
                path.size() < uri.size() ? uri.substr(path.size() + 1) : std::string_view{};
        if (method != "GET" && method != "HEAD") {
            return Plain(connection, exchange, MHD_HTTP_METHOD_NOT_ALLOWED, "GET only\n");
        }
        if (path == "/healthz") {
            return Plain(connection, exchange, MHD_HTTP_OK, "ok\n");
        }
        if (path == "/metrics") {
            return Send(connection,
                        exchange,
                        MHD_HTTP_OK,
                        MakeText(metrics.Render(), "text/plain; version=0.0.4; charset=utf-8"),
                        "metrics");
        }
        if (!limiter.Allow(exchange.client)) {
            return Refuse(connection,
                          exchange,
                          {RefusalReason::Rate,
                           "too many requests from "
                           "this address"},
                          AsksForJson(query));
        }
        if (path == documentPath) {
            return Send(connection,
                        exchange,
                        MHD_HTTP_OK,
                        MakeText(publicDocument, "text/xml;charset=utf-8"),
                        "document");
        }
        if (path != kGatewayPath) {
            return Plain(connection, exchange, MHD_HTTP_NOT_FOUND, "not found\n");
        }
        return Relay(connection, exchange, query);
    }

    MHD_Result Relay(MHD_Connection *connection, Exchange &exchange, std::string_view query)
    {
        auto checked = CheckRequest(policy, query);
        if (auto *refusal = std::get_if<Refusal>(&checked)) {
            return Refuse(connection, exchange, *refusal, AsksForJson(query));
        }
        RelayRequest &request = std::get<RelayRequest>(checked);
        exchange.method = request.method->method;
        exchange.json = request.json;
        if (auto answer = cache->Find(request.cacheKey)) {
            metrics.CountRequest(exchange.method, RelayOutcome::Hit);
            return Send(connection, exchange, MHD_HTTP_OK, answer, "hit");
        }
        SignForGateway(policy, request);
        exchange.suspended = true;
        MHD_suspend_connection(connection);
        const bool queued = forwarder.Fetch(
                request, [this, connection, &exchange](std::shared_ptr<const CachedAnswer> answer) {
                    {
                        const std::lock_guard lock(resumeMutex);
                        exchange.answer = std::move(answer);
                        exchange.answered = true;
                    }
                    MHD_resume_connection(connection);
                });
        if (!queued) {
            {
                const std::lock_guard lock(resumeMutex);
                exchange.answered = true;
                exchange.method.clear(); // refused below, on resuming
            }
            MHD_resume_connection(connection);
        }
        return MHD_YES;
    }

    MHD_Result Resumed(MHD_Connection *connection, Exchange &exchange)
    {
        std::shared_ptr<const CachedAnswer> answer;
        {
            const std::lock_guard lock(resumeMutex);
            if (!exchange.answered) {
                return MHD_YES;
            }
            answer = exchange.answer;
        }
        if (exchange.method.empty()) {
            return Refuse(connection,
                          exchange,
                          {RefusalReason::Busy, "too many calls wait for the gateway"},
                          exchange.json);
        }
        if (!answer) {
            metrics.CountRequest(exchange.method, RelayOutcome::Failed);
            return Send(connection,
                        exchange,
                        MHD_HTTP_OK,
                        MakeText(ErrorAnswer({RefusalReason::Gateway,
                                              "the marketplace's gateway did not answer"},
                                             exchange.json),
                                 ContentType(exchange.json)),
                        "failed");
        }
        metrics.CountRequest(exchange.method, RelayOutcome::Miss);
        return Send(connection, exchange, MHD_HTTP_OK, answer, "miss");
    }

    static std::string ContentType(bool json)
    {
        return json ? "application/json;charset=utf-8" : "text/xml;charset=utf-8";
    }

    static std::shared_ptr<const CachedAnswer> MakeText(std::string body, std::string type)
    {
        auto answer = std::make_shared<CachedAnswer>();
        answer->body = std::move(body);
        answer->contentType = std::move(type);
        return answer;
    }

    MHD_Result
    Refuse(MHD_Connection *connection, Exchange &exchange, const Refusal &refusal, bool json)
    {
        metrics.CountRefusal(RefusalLabel(refusal.reason));
        metrics.CountRequest(exchange.method, RelayOutcome::Refused);
        const std::string label = "refused:" + std::string(RefusalLabel(refusal.reason));
        return Send(connection,
                    exchange,
                    MHD_HTTP_OK,
                    MakeText(ErrorAnswer(refusal, json), ContentType(json)),
                    label);
    }

    MHD_Result
    Plain(MHD_Connection *connection, Exchange &exchange, unsigned status, std::string_view text)
    {
        return Send(connection,
                    exchange,
                    status,
                    MakeText(std::string(text), "text/plain;charset=utf-8"),
                    std::to_string(status));
    }

    // The answer goes out from its own bytes (a cached one's are the cache's), held until MHD is
    // done with the response; gzipped to a client that takes it.
    MHD_Result Send(MHD_Connection *connection,
                    Exchange &exchange,
                    unsigned status,
                    const std::shared_ptr<const CachedAnswer> &answer,
                    std::string_view outcome)
    {
        const char *accepts =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Accept-Encoding");
        const bool gzip = !answer->gzipped.empty() && accepts && AcceptsGzip(accepts);
        const std::string &bytes = gzip ? answer->gzipped : answer->body;
        auto *held = new std::shared_ptr<const CachedAnswer>(answer);
        // The library only reads the buffer; its declaration predates const.
        MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
                bytes.size(), const_cast<char *>(bytes.data()), &Impl::Release, held);
        if (!response) {
            delete held;
            return MHD_NO;
        }
        MHD_add_response_header(response, "Content-Type", answer->contentType.c_str());
        if (!answer->gzipped.empty()) {
            MHD_add_response_header(response, "Vary", "Accept-Encoding");
        }
        if (gzip) {
            MHD_add_response_header(response, "Content-Encoding", "gzip");
        }
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        Log(exchange, status, outcome, bytes.size());
        return queued;
    }

    static void Release(void *held)
    {
        delete static_cast<std::shared_ptr<const CachedAnswer> *>(held);
    }

    void Log(const Exchange &exchange, unsigned status, std::string_view outcome, std::size_t bytes)
    {
        if (!settings.accessLog) {
            return;
        }
        const auto elapsed = std::chrono::duration<double, std::milli>(
                std::chrono::steady_clock::now() - exchange.started);
        const std::string_view uri = exchange.uri;
        // The path alone: a query is the client's, and a forwarded one is signed further on.
        const std::string what =
                exchange.method.empty() ? Printable(uri.substr(0, uri.find('?'))) : exchange.method;
        const std::string line = "velmora-relay: " + Printable(exchange.client) + " " + what + " "
                + std::string(outcome) + " " + std::to_string(status) + " " + std::to_string(bytes)
                + " " + std::to_string(elapsed.count()) + "ms\n";
        if (settings.logLine) {
            settings.logLine(line);
        } else {
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }

    RelaySettings settings;
    RelayPolicy policy;
    RelayMetrics metrics;
    std::unique_ptr<AnswerCache> cache;
    RateLimiter limiter;
    GatewayForwarder forwarder;
    std::string documentPath;
    std::string publicDocument;
    MHD_Daemon *daemon = nullptr;
    int port = 0;
    std::mutex resumeMutex;
    std::atomic<unsigned> openConnections{0};
};

} // namespace velmora

namespace velmora {

RelayServer::RelayServer(const std::string &privateDocument, RelaySettings settings)
    : m_impl(std::make_unique<Impl>(privateDocument, std::move(settings)))
{}

RelayServer::~RelayServer() = default;

int RelayServer::Port() const
{
    return m_impl->port;
}

std::string RelayServer::Url() const
{
    return m_impl->Url();
}

const std::string &RelayServer::PublicDocument() const
{
    return m_impl->publicDocument;
}

std::string RelayServer::DocumentUrl() const
{
    return Url() + m_impl->documentPath.substr(1);
}

} // namespace velmora
