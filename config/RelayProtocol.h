#pragma once

#include <string_view>

namespace velmora {

// What the program, the checker and the publisher's relay agree on besides the gateway's own
// protocol.

// The value of api/signing in a document whose requests the publisher's relay signs.
inline constexpr std::string_view kRelaySigning = "relay";

// The sub-code of the relay's own refusals, before the refusal's reason ("unknown-method"): an
// answer with it never reached the gateway.
inline constexpr std::string_view kRelayRefusalPrefix = "isv.relay-";

// The sub-code of the relay's refusal of a method that its private document does not name.
inline constexpr std::string_view kRelayUnknownMethod = "isv.relay-unknown-method";

} // namespace velmora
