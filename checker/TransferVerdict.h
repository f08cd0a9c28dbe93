#pragma once

#include "checker/Verdict.h"
#include "clients/HttpClient.h"

#include <chrono>
#include <string>

namespace velmora {

// Where a transfer went: whom ("the configuration server", "the gateway"), the address asked for
// (never a signed request's), what decides that address, and how long the program waits.
struct TransferTarget
{
    std::string server;
    std::string address;
    std::string source;
    std::chrono::milliseconds timeout{};
};

// The verdict on a transfer that failed: what the transfer report says, in a publisher's words.
Verdict TransferVerdict(const TransferReport &transfer, const TransferTarget &target);

// "15 s", "0.25 s".
std::string SecondsText(std::chrono::milliseconds duration);

} // namespace velmora
