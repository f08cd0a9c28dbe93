// The sandbox's throw-away authority and the extra trust that checks chains outside libcurl (for
// the browser engine): only a chain the authority signed, for the host asked about, passes.

#include "clients/ExtraAuthority.h"
#include "harness/TemporaryFile.h"
#include "sandbox/ThrowAwayAuthority.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

std::string Der(X509 *certificate)
{
    unsigned char *bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
    return der;
}

Certificate FromPem(const std::string &pem)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(
            BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    return {PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), &X509_free};
}

// Another run's server certificate, relabelled as issued by `authority` and signed with a key
// that is not the authority's: a forgery that only the signature gives away.
std::string Forged(const ThrowAwayAuthority &other, X509 *authority)
{
    const Certificate forged(X509_dup(other.ServerCertificate()), &X509_free);
    X509_set_issuer_name(forged.get(), X509_get_subject_name(authority));
    X509_sign(forged.get(), other.ServerKey(), EVP_sha256());
    return Der(forged.get());
}

TEST(AuthorityTest, EveryRunHasAnAuthorityOfItsOwn)
{
    const ThrowAwayAuthority first;
    const ThrowAwayAuthority second;
    EXPECT_NE(first.CertificatePem(), second.CertificatePem());
    const Certificate authority = FromPem(first.CertificatePem());
    ASSERT_TRUE(authority);
    EXPECT_EQ(X509_check_issued(authority.get(), first.ServerCertificate()), X509_V_OK);
    EXPECT_NE(X509_check_issued(authority.get(), second.ServerCertificate()), X509_V_OK);
    EXPECT_EQ(X509_check_ca(authority.get()), 1);
}

struct ChainCase
{
    const char *label;
    std::vector<std::string> chain;
    std::string host;
    bool issued;
};

TEST(AuthorityTest, OnlyAChainTheAuthoritySignedForTheHostPasses)
{
    const ThrowAwayAuthority run;
    const ThrowAwayAuthority otherRun;
    const TemporaryFile trusted(run.CertificatePem());
    const Certificate authority = FromPem(run.CertificatePem());
    const std::string server = Der(run.ServerCertificate());
    const ChainCase cases[] = {
            {"the server's certificate", {server}, "127.0.0.1", true},
            {"by its name", {server}, "localhost", true},
            {"with the authority sent along", {server, Der(authority.get())}, "127.0.0.1", true},
            {"another address", {server}, "127.0.0.2", false},
            {"another host", {server}, "www.example.com", false},
            {"another run's server", {Der(otherRun.ServerCertificate())}, "127.0.0.1", false},
            {"a forgery naming the authority",
             {Forged(otherRun, authority.get())},
             "127.0.0.1",
             false},
            {"the authority as the server", {Der(authority.get())}, "127.0.0.1", false},
            {"not a certificate", {"velmora"}, "127.0.0.1", false},
            {"a certificate with bytes after it", {server + "x"}, "127.0.0.1", false},
            {"no chain", {}, "127.0.0.1", false},
    };
    const ExtraAuthority extra(trusted.Path());
    ASSERT_TRUE(extra.Loaded());
    for (const ChainCase &c : cases) {
        EXPECT_EQ(extra.Issued(c.chain, c.host), c.issued) << c.label;
    }

    const TemporaryFile notACertificate("velmora\n");
    for (const std::string &path : {std::string(), notACertificate.Path()}) {
        const ExtraAuthority none(path);
        EXPECT_FALSE(none.Loaded()) << path;
        EXPECT_FALSE(none.Issued({server}, "127.0.0.1")) << path;
    }
}

} // namespace

} // namespace velmora
