#pragma once

#include "sandbox/SandboxServer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Far larger than any answer the clients take (8 MiB): it must be refused, not held.
inline constexpr std::size_t kHugeAnswer = 50'000'000;

// What a fault leaves of an answer.
enum class FaultEffect {
    Failure,   // nothing usable: the call fails
    ExtraRows, // more rows than the program's tables hold; the first ones are read
    SameRows,  // the same rows in another form
};

// One fault the sandbox can give the answers of one service method.
struct FaultKind
{
    std::string name;
    std::function<void(SandboxFaults &, const std::string &method)> apply;
    FaultEffect effect;
    // Whether the sandbox gives it to an answer in JSON too; the others it gives to XML answers
    // only, leaving a JSON answer as it is.
    bool inJson = true;
};

// Every fault mode of a method's answers: HTTP 500, cut short, not XML, the remote service
// error, a child element in a field, invalid UTF-8, 50 MB, too many rows, GBK.
const std::vector<FaultKind> &FaultKinds();

// The fault modes the sandbox gives an answer in this format ("xml" or "json").
std::vector<FaultKind> FaultKindsFor(std::string_view format);

// The kind of fault for one method's answers, as the change it makes to the sandbox's faults.
std::function<void(SandboxFaults &)> FaultOf(const FaultKind &kind, const std::string &method);

} // namespace velmora
