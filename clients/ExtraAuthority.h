#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// The certificate authorities of a deployment's extra trust (a PEM file, Deployment::caFile),
// for whoever checks a server's certificate chain outside libcurl: the browser engine, which
// asks whether to take a certificate that the system's authorities do not vouch for. The chain is
// checked as a TLS client checks it (every signature up to one of these authorities, the dates,
// the use for a server, and the host name), with these authorities as the only roots.
class ExtraAuthority
{
public:
    // Reads the file; with an empty path, or a file without a certificate, it trusts nothing.
    explicit ExtraAuthority(const std::string &pemFile);
    ~ExtraAuthority();
    ExtraAuthority(const ExtraAuthority &) = delete;
    ExtraAuthority &operator=(const ExtraAuthority &) = delete;

    // Whether the file gave at least one authority.
    bool Loaded() const { return m_store != nullptr; }

    // Whether the chain (DER-encoded certificates, the server's own first, then those it sent
    // with it) was issued by one of these authorities to a server of that host (a name, or an
    // IP address without brackets).
    bool Issued(const std::vector<std::string> &derChain, const std::string &host) const;

private:
    struct StoreDeleter
    {
        void operator()(void *store) const;
    };

    std::unique_ptr<void, StoreDeleter> m_store;
};

} // namespace velmora
