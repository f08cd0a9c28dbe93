#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Why the relay answers a request itself instead of forwarding it.
enum class RefusalReason {
    UnknownMethod,
    MissingMethod,
    UnknownParameter,
    RepeatedParameter,
    WrongKey,
    ValueTooLong,
    OutOfRange,
    InvalidEncoding,
    TooManyParameters,
    Rate,       // the client's address sent more than its rate
    Busy,       // too many gateway calls are waiting already
    BadRequest, // not a request the relay serves at all
    Gateway,    // the gateway could not be reached or did not answer in time
};

// A refusal as the client reads it: the gateway's own error code, a plain message and, for the
// platform's faults, a sub-code; the label counts it in the metrics.
struct Refusal
{
    RefusalReason reason;
    std::string detail; // what exactly was refused, in plain words; never a secret
};

// The metrics label of the reason ("unknown_method", ...).
std::string_view RefusalLabel(RefusalReason reason);

// The refusal as the gateway's error answer, in JSON when the request asked for json (format),
// in XML otherwise: error_response with code, msg and, where it applies, sub_code and sub_msg.
std::string ErrorAnswer(const Refusal &refusal, bool json);

} // namespace velmora
