#pragma once

#include "sandbox/Catalogue.h"
#include "sandbox/Dialect.h"
#include "sandbox/GatewayChecks.h"
#include "sandbox/GatewayError.h"
#include "sandbox/QueryString.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/XmlAnswer.h"

#include <cstddef>
#include <string>

namespace velmora {

// The quotes of the huge-fields fault: as many as one answer can hold and still be taken whole by
// the program, which takes at most 8 MiB of an answer (in XML, where they stand unescaped).
inline constexpr std::size_t kHugeFieldsQuotes = 8'000'000;

// The long-links fault: as many items as an answer can hold whole (the program takes at most
// 8 MiB of it) with item links just within the longest address the browser engine opens (2 MiB),
// all '\'' after the host, the character that costs the most once escaped on a page but for '"',
// which a link's address cannot hold.
inline constexpr std::size_t kLongLinksItems = 4;
inline constexpr std::size_t kLongLinkCharacters = 2'090'000;

// What the gateway answers to one request. A streamed reply is sent as the first `cutAt` bytes
// of `body` padded with blanks up to `length`; when cutAt is below length the connection is
// closed there, so the client sees a body shorter than announced.
struct GatewayReply
{
    int status = 200;
    std::string contentType = "text/xml;charset=UTF-8";
    std::string body;
    std::string outcome; // for the log: "ok", "error 25", "fault http500", ...
    bool streamed = false;
    std::size_t length = 0;
    std::size_t cutAt = 0;
};

// The marketplace's REST gateway (path /router/rest) in one of its dialects: checks a request as
// the marketplace does and answers it from the catalogue, or with the fault the tester switched
// on for its method. Today's dialect answers in JSON when a request asks for it, errors included.
// Delays are the server's business, not the gateway's.
class Gateway
{
public:
    Gateway(const Catalogue &catalogue,
            GatewayCredentials credentials,
            Dialect dialect = Dialect::Of2010);

    // The request's parameters as the HTTP library decoded them, and its pairs as they were sent
    // (SentPairs), over which the signature is checked.
    GatewayReply Answer(const QueryParams &params,
                        const QueryParams &sentPairs,
                        const std::string &siteRoot,
                        const SandboxFaults &faults) const;

private:
    GatewayReply Regular(const QueryParams &params,
                         const QueryParams &sentPairs,
                         const std::string &method,
                         const std::string &siteRoot,
                         const SandboxFaults &faults,
                         bool json) const;
    GatewayReply Error(const GatewayError &error, const QueryParams &params, bool json) const;
    GatewayReply Serialized(const XmlElement &root, bool json, std::string outcome) const;
    RequestRules Rules() const;

    const Catalogue &m_catalogue;
    GatewayCredentials m_credentials;
    Dialect m_dialect;
};

} // namespace velmora
