#pragma once

#include "checker/Verdict.h"
#include "clients/CallOutcome.h"
#include "config/RequestVocabulary.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The verdict on one service call from its outcome: a gateway error, a failed transfer or an
// answer the client could not read, translated into what the publisher must change, naming the
// document elements of the request's vocabulary. `timeout` is the read time-out the call had.
Verdict CallVerdict(const CallOutcome &outcome,
                    const RequestVocabulary &vocabulary,
                    std::chrono::milliseconds timeout);

// A gateway's refusal of the method itself: retired, or kept from the application.
bool IsPermissionError(const CallOutcome &outcome);

// Whether the method is one the marketplace has retired, and what to change for it.
bool IsRetiredMethod(std::string_view method);
std::string RetiredMethodAdvice(const RequestVocabulary &vocabulary);

// The parameters a gateway error names: the list after the colon of its message, as in
// "Missing Required Arguments:cid,keyword", else of its sub-message or sub-code.
std::vector<std::string> NamedParameters(const CallOutcome &outcome);

} // namespace velmora
