#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace velmora {

// A certificate authority that lives for one run of the sandbox. Made with fresh keys when it is
// constructed, it issues one server certificate, for 127.0.0.1 and localhost. Whoever trusts its
// certificate (CertificatePem) trusts this run's sandbox and nothing else: no other run and no
// other host has a certificate from the same keys, and the keys never leave the process.
class ThrowAwayAuthority
{
public:
    // Raises std::runtime_error when OpenSSL cannot make the keys or the certificates.
    ThrowAwayAuthority();

    // The authority's own certificate, PEM-encoded: what a client adds to its trust.
    std::string CertificatePem() const;

    // The server's certificate and its private key, owned by this object.
    X509 *ServerCertificate() const { return m_serverCertificate.get(); }

    EVP_PKEY *ServerKey() const { return m_serverKey.get(); }

private:
    struct KeyDeleter
    {
        void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    };

    struct CertificateDeleter
    {
        void operator()(X509 *certificate) const { X509_free(certificate); }
    };

    using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    using Certificate = std::unique_ptr<X509, CertificateDeleter>;

    Key m_authorityKey;
    Certificate m_authorityCertificate;
    Key m_serverKey;
    Certificate m_serverCertificate;
};

} // namespace velmora
