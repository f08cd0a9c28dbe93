#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// How a request value is written into the sign text and into the URL.
enum class ValueKind {
    Plain,     // identifiers, numbers, codes: signed as they are
    Text,      // words the service reads as text: signed as UTF-8, sent fully percent-encoded
    Timestamp, // the timestamp: signed as it is, sent fully percent-encoded
    Fields,    // the joined answer field names: like Plain
};

// One parameter after the leading app_key pair. Name and value point into the client's records
// and the texts built for the request, all of which outlive the signing.
struct RequestParam
{
    std::string_view name;
    std::string_view value;
    ValueKind kind;
};

// Who signs a request: the program with the secret from its document, or the publisher's relay,
// which holds the secret itself and adds the signature to the unsigned request it is sent.
enum class Signing {
    Secret,
    Relay,
};

// What every signed request starts with and ends with.
struct RequestFrame
{
    std::string_view gatewayUrl;
    std::string_view signName;
    std::string_view appKeyName;
    std::string_view appKey;
    std::string_view appSecret;
    Signing signing = Signing::Secret;
};

struct SignedRequest
{
    std::string signText; // holds the secret: never log or show it
    std::string url;
};

// The current local time as "YYYY-MM-DD hh:mm:ss".
std::string LocalTimestamp();

// The local time of the instant, in the same form.
std::string LocalTimestampAt(std::time_t instant);

// Sign text: secret, then the app key's name and value and every parameter's name and sign form,
// in the byte order of the names (equal names in the given order, the key first), then secret.
// URL: gateway "?" every "name=value&" in the same order, then the sign pair. For the relay the
// sign text stays empty and the URL ends after the last "&"-terminated pair, without a sign pair.
SignedRequest SignRequest(const RequestFrame &frame, const std::vector<RequestParam> &params);

} // namespace velmora
