#pragma once

#include "clients/SharedTransport.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace velmora {

// Raised by HttpClient::Get for every failure: no connection, a read time-out, an HTTP error
// status, a body over the size limit, or a stop request. The message never holds the URL, whose
// query may carry values the caller would rather not see in a log.
class HttpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How the last transfer of an HttpClient ended.
enum class TransferStatus {
    Ok,
    TimedOut,          // no bytes within the read time-out, or no whole answer within the cap
    ConnectionRefused, // nothing listens at the address (or it could not be reached)
    HostNotFound,
    TransportError,     // any other failure of the transfer; the message is libcurl's
    CertificateRefused, // the server's certificate is not one the client trusts for its host
    HttpStatus,         // the server answered with an HTTP error status
    TooLarge,           // the answer passed the size limit
    Stopped,            // a stop request ended it
    RefusedScheme,      // not an absolute http:// or https:// address (ReadWebAddress): not sent
};

// Why the last transfer ended as it did, and how long it took. It never holds the URL.
struct TransferReport
{
    TransferStatus status = TransferStatus::Ok;
    long httpStatus = 0; // the answer's HTTP status, when an answer came
    std::string message; // empty when it succeeded
    std::chrono::milliseconds elapsed{};
};

// A blocking HTTP(S) GET over one libcurl easy handle, owned for the client's life.
class HttpClient
{
public:
    static constexpr std::chrono::milliseconds kDefaultReadTimeout{15000};
    static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{8} * 1024 * 1024;
    static constexpr int kWholeAnswerReadTimeouts = 4;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The longest wait for the connection or for the next bytes of the answer. The whole answer
    // must also arrive within kWholeAnswerReadTimeouts of these, so that a server that keeps
    // every read short but never finishes cannot hold a call for ever.
    void SetReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    // Answers larger than this fail instead of filling memory. The limit holds for the answer as
    // it is handed out, after a compressed answer is decompressed.
    void SetMaxBodyBytes(std::size_t bytes) { m_maxBodyBytes = bytes; }

    // A stop request on this token abandons the running transfer within about a second.
    void SetStopToken(std::stop_token token) { m_stopToken = std::move(token); }

    const std::stop_token &StopToken() const { return m_stopToken; }

    // The transport state this client shares with others (the extra authorities, the cached
    // store of the system's, kept connections, resolved names, TLS sessions). Without one, the
    // client has a state of its own, without extra authorities. Certificate checks stay on
    // whatever is given.
    void SetTransport(std::shared_ptr<const SharedTransport> transport);

    // A transport state of this client's own with extra certificate authorities to trust for
    // https (a PEM file, read now), added to the system's trust for every new connection; empty
    // for none. A file that cannot be read fails every https transfer. Clients of one program
    // share one state instead (SetTransport).
    void SetCaFile(std::string path);

    // Sends the URL exactly as given and returns the body's bytes unchanged; an address that is
    // not an absolute http:// or https:// one (ReadWebAddress) is refused unsent. It asks for a
    // compressed answer and hands out the answer decompressed.
    std::string Get(const std::string &url);

    // With true, Get asks for gzip alone and hands out a gzip-encoded answer as it came, for a
    // caller that passes it on (LastContentEncoding() says "gzip" then); the size limit holds for
    // the encoded bytes.
    void SetKeepGzip(bool keep) { m_keepGzip = keep; }

    // The answer's Content-Encoding as the last Get received it, in lower case; empty for none.
    const std::string &LastContentEncoding() const { return m_lastContentEncoding; }

    // How the last Get ended; read-only, for telling a user why a call failed.
    const TransferReport &LastTransfer() const { return m_lastTransfer; }

private:
    struct Transfer;

    struct HandleDeleter
    {
        void operator()(void *handle) const;
    };

    // Declared before the handle, which must go first: libcurl needs a share handle to outlive
    // every easy handle that uses it.
    std::shared_ptr<const SharedTransport> m_transport;
    std::unique_ptr<void, HandleDeleter> m_handle;
    std::chrono::milliseconds m_readTimeout = kDefaultReadTimeout;
    std::size_t m_maxBodyBytes = kDefaultMaxBodyBytes;
    std::stop_token m_stopToken;
    bool m_keepGzip = false;
    std::string m_lastContentEncoding;
    TransferReport m_lastTransfer;
};

} // namespace velmora
