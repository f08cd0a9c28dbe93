#include "sandbox/ThrowAwayAuthority.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

namespace {

// Long enough for any run; within what browsers take from an authority of their own.
constexpr long kValiditySeconds = 397L * 24 * 60 * 60;
// Clocks that are a little behind still take a certificate made this second.
constexpr long kBackdateSeconds = 60L * 60;

// Each OpenSSL step funnels its result here, and the message names the step, as in "cannot make
// the sandbox's certificates: no key".
void Require(bool done, const char *what)
{
    if (!done) {
        throw std::runtime_error(std::string("cannot make the sandbox's certificates: ") + what);
    }
}

// Two hex digits per byte, high nibble first, so RandomHex(8) gives 16 characters; more than 32
// bytes raises instead of reading past the array.
std::string RandomHex(std::size_t bytes)
{
    std::array<unsigned char, 32> random{};
    Require(bytes <= random.size() && RAND_bytes(random.data(), static_cast<int>(bytes)) == 1,
            "no random bytes");
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        text += kHex[random[i] >> 4];
        text += kHex[random[i] & 0xF];
    }
    return text;
}

EVP_PKEY *NewKey()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    Require(key != nullptr, "no key");
    return key;
}

// A serial number no other certificate of the same name carries: clients keep certificates they
// saw by issuer and serial number, and every run's authority has the same kind of name.
void SetRandomSerial(X509 *certificate)
{
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_new(), &BN_free);
    // 127 random bits with no top bit forced give a value below 2^127, so the serial is positive
    // and fits in 16 bytes.
    Require(number && BN_rand(number.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1,
            "no serial number");
    Require(BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate)) != nullptr,
            "no serial number");
}

void SetName(X509_NAME *name, const std::string &organisation, const std::string &commonName)
{
    // Adds O and then CN. Length -1 makes OpenSSL measure the C string, and location -1 appends
    // each entry.
    for (const auto &[field, value] : {std::pair{"O", &organisation}, {"CN", &commonName}}) {
        Require(X509_NAME_add_entry_by_txt(name,
                                           field,
                                           MBSTRING_UTF8,
                                           reinterpret_cast<const unsigned char *>(value->c_str()),
                                           -1,
                                           -1,
                                           0)
                        == 1,
                "no name");
    }
}

// The extensions, each as OpenSSL's configuration text, made in the context of the issuer.
void AddExtensions(X509 *certificate,
                   X509 *issuer,
                   std::initializer_list<std::pair<int, const char *>> extensions)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Passing both issuer and subject lets "hash" take the subject key identifier from this
    // certificate and "keyid:always" take the authority key identifier from the issuer's own
    // identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    for (const auto &[nid, value] : extensions) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        Require(extension != nullptr, "no extension");
        // The extension is freed whatever the result, before the check, so a failure does not leak
        // it.
        const int added = X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
        Require(added == 1, "no extension");
    }
}

// A certificate for the subject's key, valid from a little before now on; the issuer's name is
// the subject's own when the certificate signs itself.
X509 *NewCertificate(EVP_PKEY *subjectKey, X509_NAME *issuerName)
{
    X509 *certificate = X509_new();
    Require(certificate != nullptr, "no certificate");
    // Version value 2 means an X.509 v3 certificate, the version that carries extensions.
    X509_set_version(certificate, 2);
    SetRandomSerial(certificate);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -kBackdateSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kValiditySeconds);
    Require(X509_set_pubkey(certificate, subjectKey) == 1, "no public key");
    // A self-signed certificate gets its issuer in the constructor instead, once its subject has a
    // name.
    if (issuerName) {
        Require(X509_set_issuer_name(certificate, issuerName) == 1, "no issuer");
    }
    return certificate;
}

void Sign(X509 *certificate, EVP_PKEY *issuerKey)
{
    // X509_sign returns the signature's length, so any value above zero is success.
    Require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "no signature");
}

} // namespace

ThrowAwayAuthority::ThrowAwayAuthority()
    : m_authorityKey(NewKey())
    , m_serverKey(NewKey())
{
    // The authority signs itself.
    m_authorityCertificate.reset(NewCertificate(m_authorityKey.get(), nullptr));
    X509 *authority = m_authorityCertificate.get();
    SetName(X509_get_subject_name(authority),
            "Velmora sandbox",
            "Velmora sandbox authority " + RandomHex(8));
    // Copied only after SetName, because NewCertificate had no name to use for a self-signed
    // certificate.
    Require(X509_set_issuer_name(authority, X509_get_subject_name(authority)) == 1, "no issuer");
    // pathlen:0 lets the authority sign end certificates only, and the subject key identifier
    // added here is what the server's keyid:always extension refers to.
    AddExtensions(authority,
                  authority,
                  {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                   {NID_subject_key_identifier, "hash"}});
    Sign(authority, m_authorityKey.get());

    m_serverCertificate.reset(NewCertificate(m_serverKey.get(), X509_get_subject_name(authority)));
    X509 *server = m_serverCertificate.get();
    SetName(X509_get_subject_name(server), "Velmora sandbox", "localhost");
    AddExtensions(server,
                  authority,
                  {{NID_basic_constraints, "critical,CA:FALSE"},
                   {NID_key_usage, "critical,digitalSignature"},
                   {NID_ext_key_usage, "serverAuth"},
                   {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                   {NID_subject_key_identifier, "hash"},
                   {NID_authority_key_identifier, "keyid:always"}});
    // Signed with the authority's key, not the server's own, so trusting the authority's
    // certificate is enough.
    Sign(server, m_authorityKey.get());
}

std::string ThrowAwayAuthority::CertificatePem() const
{
    // A memory BIO collects the PEM text; BIO_free releases it and its buffer once the string has
    // been copied out.
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    Require(out && PEM_write_bio_X509(out.get(), m_authorityCertificate.get()) == 1,
            "cannot write the authority's certificate");
    char *data = nullptr;
    // The BIO's data has no terminator, so the string is built from pointer and length while the
    // BIO still lives.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace velmora
