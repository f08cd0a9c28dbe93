#pragma once

#include "clients/CallOutcome.h"

#include <string_view>

namespace velmora {

// What the window says when an item search fails: the gateway's reason in the shopper's words
// where a wait mends it (a call limit, the platform's own trouble) or nothing the shopper does
// will (a method the publisher's application may not call); "没有找到相关商品" otherwise.
std::string_view SearchFailureText(const CallOutcome &outcome);

} // namespace velmora
