#pragma once

#include <memory>
#include <string>

namespace velmora {

// What the HTTP clients of one program share for their connections, handed to each of them
// (HttpClient::SetTransport), so that start-up pays for the trust and the connections once:
//
// - the extra certificate authorities, read from their file once, here, and added to the
//   system's for every new TLS connection of every client that shares this;
// - a libcurl share handle for the resolved names and the TLS sessions;
// - a pool of libcurl multi handles, one per transfer running at a time. libcurl (7.88) keeps its
//   cache of the system's certificate store (CURLOPT_CA_CACHE_TIMEOUT, 24 hours) in the multi
//   handle a transfer runs in, and a share handle cannot hold it; curl_easy_perform runs each
//   easy handle in a multi handle of its own, so every client loaded the store for itself. The
//   multi handle also keeps the connections, for whichever client comes next (a share handle's
//   connection cache is not supported between concurrent threads). Clients that take their turns
//   on one thread, as the program's do, so load the store once and reuse each other's
//   connections; transfers at the same time each get a multi handle of their own.
//
// Certificate checks are never switched off: the store only ever gains the extra authorities,
// and everything that shares it trusts the same ones. Safe to use from several threads at once.
class SharedTransport
{
public:
    // A multi handle that one transfer has to itself until the object goes; then it goes back to
    // the pool with its cached store and its connections.
    class Lane
    {
    public:
        Lane(Lane &&other) noexcept;
        Lane &operator=(Lane &&) = delete;
        Lane(const Lane &) = delete;
        Lane &operator=(const Lane &) = delete;
        ~Lane();

        // The CURLM handle; null when libcurl could not make one.
        void *Multi() const { return m_multi; }

    private:
        friend class SharedTransport;
        Lane(const SharedTransport *owner, void *multi);

        const SharedTransport *m_owner;
        void *m_multi;
    };

    // Reads the file of extra authorities (PEM); an empty path adds none. A file that cannot be
    // read, or holds no certificate, makes every https transfer fail (certificate checks never
    // go on without the authorities asked for).
    explicit SharedTransport(std::string caFile = {});
    ~SharedTransport();
    SharedTransport(const SharedTransport &) = delete;
    SharedTransport &operator=(const SharedTransport &) = delete;

    // The file the extra authorities came from, as given; empty for none.
    const std::string &CaFile() const;

    // Adds the extra authorities to an OpenSSL SSL_CTX's store. False when the file gave none,
    // which must fail the connection.
    bool AddAuthorities(void *sslContext) const;

    // The CURLSH handle for CURLOPT_SHARE; null when libcurl could not make one.
    void *Share() const;

    // A multi handle for one transfer: a free one of the pool, or a new one.
    Lane TakeLane() const;

private:
    struct Impl;

    void GiveBack(void *multi) const;

    std::unique_ptr<Impl> m_impl;
};

} // namespace velmora
