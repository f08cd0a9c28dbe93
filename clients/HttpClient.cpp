#include "clients/HttpClient.h"

#include "clients/WebAddress.h"

#include <curl/curl.h>

#include <array>
#include <cctype>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The failure's text as Get has always raised it.
std::string ErrorText(const TransferReport &report)
{
    switch (report.status) {
    case TransferStatus::TimedOut:
        return "no whole answer within the time-outs";
    case TransferStatus::TooLarge:
        return "the answer is larger than the limit";
    default:
        return report.message;
    }
}

// The longest wait for the transfer's sockets between two calls to libcurl, so that the
// progress callback (stop requests, read time-outs) runs about once a second while idle.
constexpr int kPollMilliseconds = 1000;

// Runs the transfer as curl_easy_perform does, but in a multi handle of the shared transport
// rather than one of the easy handle's own: libcurl keeps the cached store of the system's
// authorities and the kept connections in the multi handle, so the clients of a transport load
// that store once and reuse each other's connections.
CURLcode PerformInLane(CURL *curl, const SharedTransport &transport)
{
    const SharedTransport::Lane lane = transport.TakeLane();
    auto *multi = static_cast<CURLM *>(lane.Multi());
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            break;
        }
        bool done = false;
        int queued = 0;
        while (const CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0
            || curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

} // namespace

// State of one Get, reached from libcurl's callbacks.
struct HttpClient::Transfer
{
    std::string body;
    std::size_t maxBodyBytes = 0;
    std::chrono::milliseconds readTimeout{};
    const SharedTransport *transport = nullptr;
    bool caFileUnreadable = false;
    std::stop_token stopToken;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;
    bool tooLarge = false;
    bool timedOut = false;
    bool stopped = false;

    static std::size_t Write(char *data, std::size_t size, std::size_t count, void *self)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        const std::size_t bytes = size * count;
        if (transfer.body.size() + bytes > transfer.maxBodyBytes) {
            transfer.tooLarge = true;
            return 0;
        }
        transfer.body.append(data, bytes);
        transfer.lastActivity = Clock::now();
        return bytes;
    }

    // Called for every new TLS connection, after libcurl has put the system's authorities into
    // the context's store: the extra ones are added beside them.
    static CURLcode AddAuthorities(CURL *, void *sslContext, void *self)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        if (!transfer.transport->AddAuthorities(sslContext)) {
            transfer.caFileUnreadable = true;
            return CURLE_SSL_CACERT_BADFILE;
        }
        return CURLE_OK;
    }

    // libcurl calls this about once a second while idle, more often while bytes flow.
    static int Progress(void *self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        const Clock::time_point now = Clock::now();
        if (received + sent != transfer.lastReceived) {
            transfer.lastReceived = received + sent;
            transfer.lastActivity = now;
        }
        if (transfer.stopToken.stop_requested()) {
            transfer.stopped = true;
            return 1;
        }
        if (now - transfer.lastActivity > transfer.readTimeout) {
            transfer.timedOut = true;
            return 1;
        }
        return 0;
    }
};

void HttpClient::HandleDeleter::operator()(void *handle) const
{
    curl_easy_cleanup(static_cast<CURL *>(handle));
}

HttpClient::HttpClient()
    : m_transport(std::make_shared<const SharedTransport>())
    , m_handle(curl_easy_init())
{}

HttpClient::~HttpClient() = default;

void HttpClient::SetTransport(std::shared_ptr<const SharedTransport> transport)
{
    if (!transport || transport == m_transport) {
        return;
    }
    // A fresh handle, let go of before the state it used: the kept connections and the cached
    // store of authorities belong to the state of before.
    m_handle.reset();
    m_transport = std::move(transport);
    m_handle.reset(curl_easy_init());
}

void HttpClient::SetCaFile(std::string path)
{
    if (path == m_transport->CaFile()) {
        return;
    }
    SetTransport(std::make_shared<const SharedTransport>(std::move(path)));
}

namespace {

TransferStatus StatusOfCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return TransferStatus::Ok;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferStatus::TimedOut;
    case CURLE_COULDNT_CONNECT:
        return TransferStatus::ConnectionRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferStatus::HostNotFound;
    case CURLE_PEER_FAILED_VERIFICATION:
        return TransferStatus::CertificateRefused;
    case CURLE_HTTP_RETURNED_ERROR:
        return TransferStatus::HttpStatus;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TransferStatus::RefusedScheme;
    default:
        return TransferStatus::TransportError;
    }
}

} // namespace

std::string HttpClient::Get(const std::string &url)
{
    const Clock::time_point start = Clock::now();
    m_lastTransfer = {};
    m_lastContentEncoding.clear();
    auto *curl = static_cast<CURL *>(m_handle.get());
    if (!curl) {
        m_lastTransfer.status = TransferStatus::TransportError;
        m_lastTransfer.message = "the HTTP client could not be created";
        throw HttpError(m_lastTransfer.message);
    }
    const WebAddress address = ReadWebAddress(url);
    if (!address.valid) {
        m_lastTransfer.status = TransferStatus::RefusedScheme;
        m_lastTransfer.message = "not an absolute http:// or https:// address: " + address.problem;
        throw HttpError(m_lastTransfer.message);
    }
    curl_easy_reset(curl);

    Transfer transfer;
    transfer.maxBodyBytes = m_maxBodyBytes;
    transfer.readTimeout = m_readTimeout;
    transfer.stopToken = m_stopToken;
    transfer.transport = m_transport.get();
    std::array<char, CURL_ERROR_SIZE> curlMessage{};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlMessage.data());
    // Every coding this libcurl decodes (gzip and deflate at least); the write callback, and so
    // the size limit, sees the answer decoded. Or gzip alone, kept as it came.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, m_keepGzip ? "gzip" : "");
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, m_keepGzip ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_readTimeout.count()));
    curl_easy_setopt(curl,
                     CURLOPT_TIMEOUT_MS,
                     static_cast<long>(m_readTimeout.count() * kWholeAnswerReadTimeouts));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_SHARE, m_transport->Share());
    // The system's authorities from the bundle alone: libcurl caches the store it builds (in the
    // multi handle) only when it comes from a file, and this build also names a folder of the
    // same certificates (Debian's /etc/ssl/certs, hashed links that update-ca-certificates makes
    // beside the bundle), which would make it build the store again for every connection.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    if (!m_transport->CaFile().empty()) {
        // CURLOPT_CAINFO would take the place of the system's authorities; this adds to them.
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Transfer::AddAuthorities);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
    }

    const CURLcode result = PerformInLane(curl, *m_transport);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_lastTransfer.httpStatus);
    m_lastTransfer.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (result == CURLE_OK) {
        curl_header *encoding = nullptr;
        if (curl_easy_header(curl, "Content-Encoding", 0, CURLH_HEADER, -1, &encoding) == CURLHE_OK
            && encoding && encoding->value) {
            for (const char *c = encoding->value; *c; ++c) {
                if (*c != ' ' && *c != '\t') {
                    m_lastContentEncoding +=
                            static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
                }
            }
        }
        return std::move(transfer.body);
    }
    m_lastTransfer.status = StatusOfCurlCode(result);
    m_lastTransfer.message = curlMessage[0] ? curlMessage.data() : curl_easy_strerror(result);
    if (transfer.stopped) {
        m_lastTransfer.status = TransferStatus::Stopped;
        m_lastTransfer.message = "the transfer was stopped";
    } else if (transfer.timedOut) {
        m_lastTransfer.status = TransferStatus::TimedOut;
        m_lastTransfer.message = "no bytes within the read time-out of "
                + std::to_string(m_readTimeout.count()) + " ms";
    } else if (transfer.caFileUnreadable) {
        m_lastTransfer.message = "the certificate authority file " + m_transport->CaFile()
                + " holds no certificate that can be read";
    } else if (transfer.tooLarge) {
        m_lastTransfer.status = TransferStatus::TooLarge;
        m_lastTransfer.message = "the answer is larger than the limit of "
                + std::to_string(m_maxBodyBytes) + " bytes";
    } else if (result == CURLE_HTTP_RETURNED_ERROR) {
        m_lastTransfer.message = "HTTP status " + std::to_string(m_lastTransfer.httpStatus);
    }
    throw HttpError(ErrorText(m_lastTransfer));
}

} // namespace velmora
