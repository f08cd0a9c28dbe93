#include "clients/HttpClient.h"

#include "clients/WebAddress.h"

#include <curl/curl.h>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <cctype>
#include <mutex>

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

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// State of one Get, reached from libcurl's callbacks.
struct HttpClient::Transfer
{
    std::string body;
    std::size_t maxBodyBytes = 0;
    std::chrono::milliseconds readTimeout{};
    const std::string *caFile = nullptr;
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

    // Called for every new TLS connection, after libcurl has loaded the system's authorities
    // into the context's store: the file's are added beside them.
    static CURLcode AddAuthorities(CURL *, void *sslContext, void *self)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
        if (!store || X509_STORE_load_file(store, transfer.caFile->c_str()) != 1) {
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
{
    InitCurlOnce();
    m_handle.reset(curl_easy_init());
}

HttpClient::~HttpClient() = default;

void HttpClient::SetCaFile(std::string path)
{
    if (path == m_caFile) {
        return;
    }
    // A fresh handle: its kept connections and libcurl's cached store of authorities were made
    // with the authorities of before.
    m_caFile = std::move(path);
    m_handle.reset(curl_easy_init());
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
    transfer.caFile = &m_caFile;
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
    if (!m_caFile.empty()) {
        // CURLOPT_CAINFO would take the place of the system's authorities; this adds to them.
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Transfer::AddAuthorities);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
    }

    const CURLcode result = curl_easy_perform(curl);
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
        m_lastTransfer.message = "the certificate authority file " + m_caFile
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
