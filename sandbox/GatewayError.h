#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// The gateway's error codes, as the marketplace numbers them.
namespace GatewayCode {
constexpr int kMissingMethod = 21;
constexpr int kInvalidMethod = 22;
constexpr int kInvalidSignature = 25;
constexpr int kMissingAppKey = 28;
constexpr int kInvalidAppKey = 29;
constexpr int kInvalidTimestamp = 31;
constexpr int kMissingArguments = 40;
constexpr int kInvalidArguments = 41;
constexpr int kRemoteServiceError = 560;
// Today's codes: a method the application may not call, and a refusal of the service behind the
// gateway (its sub_code says which).
constexpr int kInsufficientIsvPermissions = 11;
constexpr int kServiceRefusal = 50;
} // namespace GatewayCode

// A request that the gateway refuses; answered as <error_response> with the code and message,
// and today also with the sub_code and sub_msg that say what the service refused.
class GatewayError : public std::runtime_error
{
public:
    GatewayError(int code, std::string detail = {});

    // A refusal worded by today's gateway itself: msg as given, with its sub_code and sub_msg.
    static GatewayError
    Worded(int code, std::string message, std::string subCode, std::string subMessage);

    int Code() const { return m_code; }

    // The answer's msg text: the code's message, then ":" and the detail when there is one.
    std::string Message() const;

    const std::string &SubCode() const { return m_subCode; }

    const std::string &SubMessage() const { return m_subMessage; }

private:
    int m_code;
    std::string m_detail;
    std::string m_message; // empty: the code's message with the detail
    std::string m_subCode;
    std::string m_subMessage;
};

// The message the gateway gives with a code ("Invalid Signature" for 25).
std::string_view GatewayCodeMessage(int code);

} // namespace velmora
