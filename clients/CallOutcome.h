#pragma once

#include "clients/AnswerFormat.h"
#include "clients/HttpClient.h"
#include "clients/XmlDocument.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// How a service client's last Query ended.
enum class CallStatus {
    Ok,
    MissingValues,       // required values missing: no request was sent
    Transport,           // the transfer failed: see the transfer report
    NotXml,              // the answer is not well-formed XML, or not JSON where JSON was asked for
    GatewayError,        // the gateway answered <error_response>
    CheckElementMissing, // the answer lacks the client's check element
    ParseFailed,         // reading the rows failed, for example a field holding elements
};

// The last Query's outcome, for telling a publisher what went wrong. The gateway's own error
// fields keep the service's names; detail says what failed in words (the parser's message, the
// missing check element, the field that could not be read).
struct CallOutcome
{
    CallStatus status = CallStatus::Ok;
    TransferReport transfer; // the last transfer, when a request was sent
    std::string code;
    std::string msg;
    std::string sub_code;
    std::string sub_msg;
    std::string detail;
};

// Loads the answer into the document, as XML or as JSON (an answer opening with markup is XML
// whatever the format), and, when the document element has the check element (a name, or a path
// of names separated by "/"), calls parse; says how that went. Never raises.
CallOutcome ReadServiceAnswer(XmlDocument &document,
                              std::string_view body,
                              AnswerFormat format,
                              std::string_view checkElement,
                              const std::function<void()> &parse) noexcept;

} // namespace velmora
