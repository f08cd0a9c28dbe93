// The relay's cached-answer path on Boost.Beast: asynchronous sessions on one asio io_context run
// by two threads, each session on its own strand.
//
// Beast leaves the policies to the program, which writes them here: the bound on open
// connections is a counter checked at accept (a connection over it is accepted and closed at
// once, so that its client learns at once; libmicrohttpd instead stops accepting, and the
// clients over its bound wait in the kernel's queue); the time limit is the stream's deadline, set
// once before each request is read, so it bounds the whole request (a client that trickles is cut,
// not only one that stays silent) and the idle wait for the next one; the request parser's
// header_limit bounds the whole header (8 KiB, its default, set here so that it shows; a larger one
// ends the read with an error, on which this prototype closes the connection without an answer).

#include "CachedAnswers.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr auto kRequestTimeLimit = std::chrono::seconds(30);
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr int kThreadCount = 2;

class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket &&socket,
            const relay_bench::AnswerCache &cache,
            std::atomic<unsigned> &openConnections)
        : m_stream(std::move(socket))
        , m_cache(cache)
        , m_openConnections(openConnections)
    {}

    ~Session() { --m_openConnections; }

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void Start()
    {
        asio::dispatch(m_stream.get_executor(),
                       [self = shared_from_this()] { self->ReadRequest(); });
    }

private:
    void ReadRequest()
    {
        m_parser.emplace();
        m_parser->header_limit(kHeaderLimit);
        m_stream.expires_after(kRequestTimeLimit);
        http::async_read(m_stream,
                         m_buffer,
                         *m_parser,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (!error)
                                 self->Answer(self->m_parser->get());
                         });
    }

    void Answer(const http::request<http::empty_body> &request)
    {
        m_response = {};
        m_response.version(request.version());
        m_response.keep_alive(request.keep_alive());
        const auto body = CachedBody(request);
        if (body) {
            m_response.result(http::status::ok);
            m_response.set(http::field::content_type,
                           beast::string_view(relay_bench::kAnswerContentType.data(),
                                              relay_bench::kAnswerContentType.size()));
            m_response.body() = *body;
        } else {
            m_response.result(http::status::not_found);
        }
        m_response.prepare_payload();
        m_stream.expires_after(kRequestTimeLimit);
        http::async_write(m_stream,
                          m_response,
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              // An idle connection keeps no answer: 20 KiB each otherwise.
                              const bool keepAlive = self->m_response.keep_alive();
                              self->m_response = {};
                              if (!error && keepAlive)
                                  self->ReadRequest();
                          });
    }

    std::shared_ptr<const std::string> CachedBody(const http::request<http::empty_body> &request)
    {
        if (request.method() != http::verb::get)
            return nullptr;
        const std::string_view target(request.target().data(), request.target().size());
        const auto questionMark = target.find('?');
        if (target.substr(0, questionMark) != relay_bench::kAnswerPath
            || questionMark == std::string_view::npos)
            return nullptr;
        const auto key =
                relay_bench::CacheKeyOf(relay_bench::ParseQuery(target.substr(questionMark + 1)));
        return key ? m_cache.Find(*key) : nullptr;
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_parser;
    http::response<http::string_body> m_response;
    const relay_bench::AnswerCache &m_cache;
    std::atomic<unsigned> &m_openConnections;
};

class Listener
{
public:
    Listener(asio::io_context &context,
             const relay_bench::AnswerCache &cache,
             unsigned short port,
             unsigned connectionLimit)
        : m_context(context)
        , m_acceptor(asio::make_strand(context),
                     tcp::endpoint(asio::ip::make_address("127.0.0.1"), port))
        , m_cache(cache)
        , m_connectionLimit(connectionLimit)
    {}

    unsigned short Port() const { return m_acceptor.local_endpoint().port(); }

    void Accept()
    {
        m_acceptor.async_accept(asio::make_strand(m_context),
                                [this](beast::error_code error, tcp::socket socket) {
                                    if (!error)
                                        Admit(std::move(socket));
                                    Accept();
                                });
    }

private:
    void Admit(tcp::socket &&socket)
    {
        if (m_openConnections.load() >= m_connectionLimit)
            return; // the socket closes as it goes out of scope
        ++m_openConnections;
        std::make_shared<Session>(std::move(socket), m_cache, m_openConnections)->Start();
    }

    asio::io_context &m_context;
    tcp::acceptor m_acceptor;
    const relay_bench::AnswerCache &m_cache;
    const unsigned m_connectionLimit;
    std::atomic<unsigned> m_openConnections{0};
};

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    relay_bench::AnswerCache cache;
    const auto setup = relay_bench::ReadCommandLine(argc, argv, cache);

    asio::io_context context(kThreadCount);
    Listener listener(context, cache, setup.port, setup.connectionLimit);
    std::cout << listener.Port() << std::endl;
    listener.Accept();

    std::thread second([&context] { context.run(); });
    context.run();
    second.join();
    return 0;
}
