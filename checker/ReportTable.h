#pragma once

#include "checker/StepReport.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Writes the steps as a plain-text table, a row per step (step, method, milliseconds, outcome)
// with the advice of a failed step and the warnings of any step on indented lines below its row,
// and a closing line. Quiet:
// the rows of failed steps only, and nothing at all when every step passed. Every text is made
// safe for a terminal first (TerminalText).
void WriteReport(std::ostream &out, const std::vector<StepReport> &steps, bool quiet);

// Whether every step passed.
bool AllPassed(const std::vector<StepReport> &steps);

// A text that may come from a server, made fit for a terminal: control characters and bytes that
// are not UTF-8 become "?", and a text longer than maxCharacters is cut there, ending in "...".
std::string TerminalText(std::string_view text, std::size_t maxCharacters = 300);

} // namespace velmora
