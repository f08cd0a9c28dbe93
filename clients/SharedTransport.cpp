/*
 * Sets up what the HTTP clients share. The constructor starts libcurl once per process, reads the
 * extra authorities into owned X509 references, and makes a share handle for resolved names and
 * TLS sessions, with one mutex for each kind of shared data. AddAuthorities copies those
 * certificates into each new connection's SSL_CTX store. TakeLane hands out a pooled multi handle
 * or a new one, and the Lane's destructor puts it back through GiveBack under the same mutex, so
 * the pool never holds more handles than there were transfers running at once.
 */
#include "clients/SharedTransport.h"

#include <curl/curl.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace velmora {

namespace {

// call_once runs curl_global_init once per process, however many transports are built and
// whichever thread builds the first one.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CertificateDeleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

struct InfoStackDeleter
{
    void operator()(STACK_OF(X509_INFO) * infos) const
    {
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }
};

struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

struct ShareDeleter
{
    void operator()(CURLSH *share) const { curl_share_cleanup(share); }
};

struct MultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};

using Certificates = std::vector<std::unique_ptr<X509, CertificateDeleter>>;

// The certificates of the PEM bytes, as X509_STORE_load_file would take them.
Certificates ReadCertificates(const std::string &pem)
{
    Certificates certificates;
    const std::unique_ptr<BIO, BioDeleter> bio(
            BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return certificates;
    }
    const std::unique_ptr<STACK_OF(X509_INFO), InfoStackDeleter> infos(
            PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
    if (!infos) {
        return certificates;
    }
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        X509_INFO *info = sk_X509_INFO_value(infos.get(), i);
        // The stack's free at return releases every info together with its certificate.
        // X509_up_ref adds a reference that the vector owns, so the certificate outlives that
        // free. Entries without a certificate are skipped.
        if (info->x509 && X509_up_ref(info->x509) == 1) {
            certificates.emplace_back(info->x509);
        }
    }
    return certificates;
}

Certificates ReadCertificateFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    // An unreadable file gives no certificates, so AddAuthorities later returns false.
    if (!file) {
        return {};
    }
    const std::string pem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return ReadCertificates(pem);
}

} // namespace

struct SharedTransport::Impl
{
    std::string caFile;
    Certificates authorities;
    // One lock for each kind of data libcurl shares, as its share interface asks.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;
    std::unique_ptr<CURLSH, ShareDeleter> share;
    // Both lane members are mutable because the const TakeLane and GiveBack change the pool.
    mutable std::mutex laneMutex;
    mutable std::vector<std::unique_ptr<CURLM, MultiDeleter>> freeLanes;

    // libcurl passes the kind of data and the CURLSHOPT_USERDATA pointer, here the Impl. The
    // access kind is ignored, so shared and exclusive requests take the same mutex.
    static void Lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Impl *>(self)->shareLocks.at(static_cast<std::size_t>(data)).lock();
    }

    static void Unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<Impl *>(self)->shareLocks.at(static_cast<std::size_t>(data)).unlock();
    }
};

SharedTransport::SharedTransport(std::string caFile)
    : m_impl(std::make_unique<Impl>())
{
    InitCurlOnce();
    m_impl->caFile = std::move(caFile);
    if (!m_impl->caFile.empty()) {
        m_impl->authorities = ReadCertificateFile(m_impl->caFile);
    }
    // When curl_share_init fails, share stays null, no options are set and Share returns null.
    m_impl->share.reset(curl_share_init());
    if (CURLSH *share = m_impl->share.get()) {
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::Lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::Unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, m_impl.get());
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
}

SharedTransport::~SharedTransport() = default;

const std::string &SharedTransport::CaFile() const
{
    return m_impl->caFile;
}

bool SharedTransport::AddAuthorities(void *sslContext) const
{
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    // A false here means there is nothing to add; the header says the connection must then fail.
    if (!store || m_impl->authorities.empty()) {
        return false;
    }
    // The store may be libcurl's cached one, which the next connection of this transport gets
    // again: adding a certificate it holds already changes nothing.
    for (const auto &authority : m_impl->authorities) {
        // Stops at the first certificate the store refuses, and the ones added before it stay in
        // the store.
        if (X509_STORE_add_cert(store, authority.get()) != 1) {
            return false;
        }
    }
    return true;
}

void *SharedTransport::Share() const
{
    return m_impl->share.get();
}

SharedTransport::Lane SharedTransport::TakeLane() const
{
    {
        const std::lock_guard lock(m_impl->laneMutex);
        // Hands out the handle returned last; release moves its ownership into the Lane. The lock
        // ends before curl_multi_init, so making a new handle does not hold up other threads.
        if (!m_impl->freeLanes.empty()) {
            CURLM *multi = m_impl->freeLanes.back().release();
            m_impl->freeLanes.pop_back();
            return Lane(this, multi);
        }
    }
    // curl_multi_init may return null; the Lane then holds null, and its destructor gives nothing
    // back.
    return Lane(this, curl_multi_init());
}

void SharedTransport::GiveBack(void *multi) const
{
    // The handle is owned before the lock is taken, so it is cleaned up if push_back throws.
    std::unique_ptr<CURLM, MultiDeleter> owned(static_cast<CURLM *>(multi));
    const std::lock_guard lock(m_impl->laneMutex);
    m_impl->freeLanes.push_back(std::move(owned));
}

SharedTransport::Lane::Lane(const SharedTransport *owner, void *multi)
    : m_owner(owner)
    , m_multi(multi)
{}

SharedTransport::Lane::Lane(Lane &&other) noexcept
    : m_owner(other.m_owner)
    , m_multi(other.m_multi)
{
    // The moved-from Lane holds null, so only one destructor returns the handle.
    other.m_multi = nullptr;
}

SharedTransport::Lane::~Lane()
{
    if (m_multi) {
        m_owner->GiveBack(m_multi);
    }
}

} // namespace velmora
