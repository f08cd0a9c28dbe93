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
} // namespace GatewayCode

// A request that the gateway refuses; answered as <error_response> with the code and message.
class GatewayError : public std::runtime_error
{
public:
    GatewayError(int code, std::string detail = {});

    int Code() const { return m_code; }

    // The answer's msg text: the code's message, then ":" and the detail when there is one.
    std::string Message() const;

private:
    int m_code;
    std::string m_detail;
};

// The message the gateway gives with a code ("Invalid Signature" for 25).
std::string_view GatewayCodeMessage(int code);

} // namespace velmora
