// The relay's cached-answer path on libmicrohttpd: its own epoll loop in a pool of two threads,
// each with its share of the connections.
//
// libmicrohttpd offers all three bounds as daemon options: MHD_OPTION_CONNECTION_LIMIT (shared out
// among the pool's threads; at it, a thread stops accepting, so the clients over it wait in the
// kernel's listen queue, and past that queue their connection attempts go unanswered;
// MHD_OPTION_PER_IP_CONNECTION_LIMIT bounds one address's share, which it closes at once),
// MHD_OPTION_CONNECTION_TIMEOUT (seconds without any byte moving: it resets on every byte, so a
// client that trickles within it is not cut; zero, the default, means no limit) and
// MHD_OPTION_CONNECTION_MEMORY_LIMIT (each connection's memory pool, 32 KiB by default, holds the
// request line and headers: a larger header is refused with 431).

#include "CachedAnswers.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr unsigned kThreadCount = 2;
constexpr unsigned kIdleSeconds = 30;

MHD_Result CollectArgument(void *parameters, MHD_ValueKind, const char *name, const char *value)
{
    static_cast<relay_bench::Parameters *>(parameters)->emplace_back(name, value ? value : "");
    return MHD_YES;
}

std::shared_ptr<const std::string> CachedBody(const relay_bench::AnswerCache &cache,
                                              MHD_Connection *connection,
                                              const char *url,
                                              const char *method)
{
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 || url != relay_bench::kAnswerPath)
        return nullptr;
    relay_bench::Parameters parameters;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectArgument, &parameters);
    const auto key = relay_bench::CacheKeyOf(parameters);
    return key ? cache.Find(*key) : nullptr;
}

MHD_Result Answer(void *cache,
                  MHD_Connection *connection,
                  const char *url,
                  const char *method,
                  const char *,
                  const char *,
                  size_t *uploadSize,
                  void **requestState)
{
    // The answer waits for the call that comes once the whole request has been read: an answer
    // queued at the first call, when only the header has been read, goes out with
    // "Connection: close" and ends the connection.
    static int headerSeen;
    if (*requestState != &headerSeen) {
        *requestState = &headerSeen;
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        *uploadSize = 0; // a body is read and ignored
        return MHD_YES;
    }
    const auto body = CachedBody(
            *static_cast<const relay_bench::AnswerCache *>(cache), connection, url, method);
    MHD_Response *response = body
            ? MHD_create_response_from_buffer(
                    body->size(), const_cast<char *>(body->data()), MHD_RESPMEM_MUST_COPY)
            : MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response == nullptr)
        return MHD_NO;
    if (body) {
        MHD_add_response_header(response,
                                MHD_HTTP_HEADER_CONTENT_TYPE,
                                std::string(relay_bench::kAnswerContentType).c_str());
    }
    const auto queued =
            MHD_queue_response(connection, body ? MHD_HTTP_OK : MHD_HTTP_NOT_FOUND, response);
    MHD_destroy_response(response);
    return queued;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    relay_bench::AnswerCache cache;
    const auto setup = relay_bench::ReadCommandLine(argc, argv, cache);

    // Blocked before the daemon's threads start, so that they inherit the mask and only the main
    // thread takes the stop signal.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(setup.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon *daemon =
            MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG,
                             0,
                             nullptr,
                             nullptr,
                             Answer,
                             &cache,
                             MHD_OPTION_SOCK_ADDR,
                             &address,
                             MHD_OPTION_THREAD_POOL_SIZE,
                             kThreadCount,
                             MHD_OPTION_CONNECTION_LIMIT,
                             setup.connectionLimit,
                             MHD_OPTION_CONNECTION_TIMEOUT,
                             kIdleSeconds,
                             MHD_OPTION_END);
    if (daemon == nullptr) {
        std::cerr << "microhttpd_server: cannot listen\n";
        return 1;
    }
    std::cout << MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    MHD_stop_daemon(daemon);
    return 0;
}
