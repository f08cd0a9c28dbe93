/*
 * Holds the single table of fault kinds. Each kind pairs a name with a setter that marks one
 * method in SandboxFaults and with the effect a test should expect. FaultKindsFor filters the
 * table by answer format, and FaultOf binds a kind to a method so the change can be applied to a
 * SandboxFaults later.
 */
#include "tests/faults/FaultKinds.h"

#include "sandbox/GatewayError.h"

namespace velmora {

const std::vector<FaultKind> &FaultKinds()
{
    using Method = const std::string &;
    // Built once, on the first call; callers get copies or a const reference, so the table itself
    // never changes.
    static const std::vector<FaultKind> kinds{
            {"Http500", [](SandboxFaults &f, Method m) { f.http500 = {m}; }, FaultEffect::Failure},
            {"Truncated",
             [](SandboxFaults &f, Method m) { f.truncatedBody = {m}; },
             FaultEffect::Failure},
            {"NotXml", [](SandboxFaults &f, Method m) { f.notXml = {m}; }, FaultEffect::Failure},
            {"ErrorRemoteService",
             [](SandboxFaults &f, Method m) {
                 // Most setters replace their field with just this method; this one and the answer
                 // size setter add an entry keyed by the method to a map instead.
                 f.errorAnswer[m] = GatewayCode::kRemoteServiceError;
             },
             FaultEffect::Failure},
            {"ChildInField",
             [](SandboxFaults &f, Method m) { f.childInField = {m}; },
             FaultEffect::Failure},
            {"MalformedUtf8",
             [](SandboxFaults &f, Method m) { f.malformedUtf8 = {m}; },
             FaultEffect::Failure},
            {"Of50MB",
             [](SandboxFaults &f, Method m) { f.answerSize[m] = kHugeAnswer; },
             FaultEffect::Failure},
            {"Overflowing",
             [](SandboxFaults &f, Method m) { f.overflowRows = {m}; },
             FaultEffect::ExtraRows},
            // A JSON text is UTF-8 whatever it says: the sandbox encodes XML answers only.
            {"InGbk",
             [](SandboxFaults &f, Method m) { f.gbkAnswer = {m}; },
             FaultEffect::SameRows,
             false},
    };
    return kinds;
}

std::vector<FaultKind> FaultKindsFor(std::string_view format)
{
    std::vector<FaultKind> kinds;
    for (const FaultKind &kind : FaultKinds()) {
        // Only "json" filters anything: any other format string keeps every kind.
        if (format != "json" || kind.inJson) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

std::function<void(SandboxFaults &)> FaultOf(const FaultKind &kind, const std::string &method)
{
    // The setter and the method are captured by value, so the function stays usable after the kind
    // and the method string are gone.
    return [apply = kind.apply, method](SandboxFaults &faults) {
        apply(faults, method);
    };
}

} // namespace velmora
