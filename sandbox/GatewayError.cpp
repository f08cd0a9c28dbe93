/*
 * GatewayError carries a code together with either a short detail or a complete wording, and
 * Message picks between them to build the answer's msg.
 */
#include "sandbox/GatewayError.h"

namespace velmora {

// what() holds only the code's bare message, never the detail. Message builds the answer text.
GatewayError::GatewayError(int code, std::string detail)
    : std::runtime_error(std::string(GatewayCodeMessage(code)))
    , m_code(code)
    , m_detail(std::move(detail))
{}

GatewayError
GatewayError::Worded(int code, std::string message, std::string subCode, std::string subMessage)
{
    // The error is built with an empty detail, so Message returns m_message as given.
    GatewayError error(code);
    error.m_message = std::move(message);
    error.m_subCode = std::move(subCode);
    error.m_subMessage = std::move(subMessage);
    return error;
}

std::string GatewayError::Message() const
{
    // A Worded error with an empty message falls back to the code's own message.
    if (!m_message.empty()) {
        return m_message;
    }
    std::string message(GatewayCodeMessage(m_code));
    if (!m_detail.empty()) {
        // For example, code 40 with detail "timestamp" gives "Missing Required
        // Arguments:timestamp".
        message.append(":").append(m_detail);
    }
    return message;
}

std::string_view GatewayCodeMessage(int code)
{
    switch (code) {
    case GatewayCode::kMissingMethod:
        return "Missing Method";
    case GatewayCode::kInvalidMethod:
        return "Invalid Method";
    case GatewayCode::kInvalidSignature:
        return "Invalid Signature";
    case GatewayCode::kMissingAppKey:
        return "Missing App Key";
    case GatewayCode::kInvalidAppKey:
        return "Invalid App Key";
    case GatewayCode::kInvalidTimestamp:
        return "Invalid Timestamp";
    case GatewayCode::kMissingArguments:
        return "Missing Required Arguments";
    case GatewayCode::kInvalidArguments:
        return "Invalid Arguments";
    case GatewayCode::kRemoteServiceError:
        return "Remote service error";
    // Codes not listed here, including 11 and 50, get "Service Error".
    default:
        return "Service Error";
    }
}

} // namespace velmora
