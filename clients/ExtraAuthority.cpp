/*
 * Checks a server's DER certificate chain against a store loaded from one PEM file, using
 * OpenSSL's verifier. The constructor fills the store once. Issued decodes the server's
 * certificate and those sent with it into objects owned by the deleters below, then runs a
 * verification context whose only roots are that store. Any failure on the way, from decoding to
 * verification, gives false.
 */
#include "clients/ExtraAuthority.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace velmora {

namespace {

struct CertificateDeleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

struct ChainDeleter
{
    void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};

struct ContextDeleter
{
    void operator()(X509_STORE_CTX *context) const { X509_STORE_CTX_free(context); }
};

// The certificate, or null when the bytes are not one DER certificate and nothing else.
X509 *Decode(const std::string &der)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.data());
    const unsigned char *end = bytes + der.size();
    X509 *certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    // A certificate followed by trailing bytes is refused, so each string must hold exactly one.
    if (certificate && bytes != end) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

} // namespace

void ExtraAuthority::StoreDeleter::operator()(void *store) const
{
    X509_STORE_free(static_cast<X509_STORE *>(store));
}

ExtraAuthority::ExtraAuthority(const std::string &pemFile)
{
    if (pemFile.empty()) {
        return;
    }
    X509_STORE *store = X509_STORE_new();
    // A store that fails to load is freed and m_store stays null, so Issued answers false for
    // every chain.
    if (store && X509_STORE_load_file(store, pemFile.c_str()) == 1) {
        m_store.reset(store);
    } else {
        X509_STORE_free(store);
    }
}

ExtraAuthority::~ExtraAuthority() = default;

bool ExtraAuthority::Issued(const std::vector<std::string> &derChain, const std::string &host) const
{
    if (!m_store || derChain.empty() || host.empty()) {
        return false;
    }
    const std::unique_ptr<X509, CertificateDeleter> server(Decode(derChain.front()));
    const std::unique_ptr<STACK_OF(X509), ChainDeleter> sent(sk_X509_new_null());
    if (!server || !sent) {
        return false;
    }
    // Index 0 is the server's own certificate, and the rest form the untrusted set it sent. A
    // failed push does not take the certificate, so it is freed here before returning.
    for (std::size_t i = 1; i < derChain.size(); ++i) {
        X509 *certificate = Decode(derChain[i]);
        if (!certificate || sk_X509_push(sent.get(), certificate) == 0) {
            X509_free(certificate);
            return false;
        }
    }
    const std::unique_ptr<X509_STORE_CTX, ContextDeleter> context(X509_STORE_CTX_new());
    if (!context
        || X509_STORE_CTX_init(context.get(),
                               static_cast<X509_STORE *>(m_store.get()),
                               server.get(),
                               sent.get())
                != 1) {
        return false;
    }
    X509_VERIFY_PARAM *parameters = X509_STORE_CTX_get0_param(context.get());
    // Requires the server's certificate to be usable for TLS server authentication.
    X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
    // An address when it reads as one, otherwise a name.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1
        && X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) != 1) {
        return false;
    }
    // Only a result of 1 counts, so both errors and negative returns give false.
    return X509_verify_cert(context.get()) == 1;
}

} // namespace velmora
