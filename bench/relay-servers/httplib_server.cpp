// The relay's cached-answer path on cpp-httplib: its blocking model, one pool thread per
// connection for as long as the connection lives, with the pool it makes by default (eight
// threads on two cores). Its default of five requests per keep-alive connection stays: with more,
// the eight connections being served keep their threads while the others wait in the queue (at
// 1,000 requests per connection, wrk's 99th percentile over 64 connections went from 0.75 s to
// 1.3 s).
//
// cpp-httplib 0.11 has no bound on open connections: it accepts whatever comes and every accepted
// socket waits in the pool's unbounded queue (the connection-limit argument is read and ignored).
// Its time limits are per read (set_read_timeout, 5 s) and per idle keep-alive wait
// (set_keep_alive_timeout, 5 s), so a silent client is cut but one that trickles a byte within
// each read time-out holds its thread indefinitely. The request line and each header line are
// bounded by the compiled-in CPPHTTPLIB_REQUEST_URI_MAX_LENGTH and CPPHTTPLIB_HEADER_MAX_LENGTH
// (8 KiB each, then 400); the number of header lines is not.

#include "CachedAnswers.h"

#include <httplib.h>

#include <csignal>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    relay_bench::AnswerCache cache;
    const auto setup = relay_bench::ReadCommandLine(argc, argv, cache);

    httplib::Server server;
    // Headers and body leave in two writes; with Nagle's algorithm on, the second waits for the
    // client's delayed acknowledgement (40 ms on Linux).
    server.set_tcp_nodelay(true);
    server.Get(std::string(relay_bench::kAnswerPath),
               [&cache](const httplib::Request &request, httplib::Response &response) {
                   const auto key = relay_bench::CacheKeyOf(
                           relay_bench::Parameters(request.params.begin(), request.params.end()));
                   const auto body = key ? cache.Find(*key) : nullptr;
                   if (!body) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(*body, std::string(relay_bench::kAnswerContentType));
               });

    int port = setup.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "httplib_server: cannot listen\n";
        return 1;
    }
    std::cout << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
