/*
 * Renders step reports as an aligned text table plus a summary line, passing every text through
 * TerminalText first. TerminalText walks the bytes, validating each UTF-8 sequence with
 * SequenceLength and IsWholeSequence and turning controls and malformed bytes into "?". Column
 * widths come from Characters, which counts code points rather than bytes, so non-ASCII names line
 * up. WriteReport uses AllPassed, which treats switched-off steps as passed, to pick among three
 * summary wordings.
 */
#include "checker/ReportTable.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr std::string_view kIndent = "    ";

// Width of a column that holds these texts, in characters.
std::size_t Characters(std::string_view text)
{
    // Counts bytes that are not continuation bytes (10xxxxxx), so "é" (C3 A9) counts once.
    return static_cast<std::size_t>(std::ranges::count_if(
            text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Length of the UTF-8 sequence a lead byte starts, or 0 when it starts none.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    // 0xC0 and 0xC1 only start overlong forms, 0xF5 and up would pass U+10FFFF, and continuation
    // bytes start nothing.
    return 0;
}

// Whether a whole, shortest-form UTF-8 sequence of that length starts there (no surrogates, nothing
// past U+10FFFF).
bool IsWholeSequence(std::string_view text, std::size_t at, std::size_t length)
{
    if (length == 0 || at + length > text.size()) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return false;
        }
    }
    // Two-byte forms are shortest by the lead range alone; below, E0 with a second byte under A0
    // and F0 under 90 are overlong, ED from A0 encodes surrogates, and F4 from 90 passes U+10FFFF.
    if (length < 3) {
        return true;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    return !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0)
            && !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
}

std::string_view ResultWord(StepResult result)
{
    switch (result) {
    case StepResult::Passed:
        return "ok";
    case StepResult::Failed:
        return "FAILED";
    case StepResult::Skipped:
        return "skipped";
    case StepResult::Off:
        return "off";
    }
    return "?";
}

void Pad(std::ostream &out, std::string_view text, std::size_t width)
{
    // Adds two spaces of gap after the column; a text wider than the column still gets those two,
    // so cells stay apart.
    out << text << std::string(width - std::min(width, Characters(text)) + 2, ' ');
}

} // namespace

std::string TerminalText(std::string_view text, std::size_t maxCharacters)
{
    std::string safe;
    std::size_t characters = 0;
    // characters counts emitted units, each a whole sequence or a "?"; with bytes left at
    // maxCharacters, "..." follows, so output may reach maxCharacters + 3, while a text of exactly
    // maxCharacters stays whole.
    for (std::size_t at = 0; at < text.size(); ++characters) {
        if (characters == maxCharacters) {
            safe += "...";
            break;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = SequenceLength(lead);
        // Only the offending byte is skipped, so a cut sequence resynchronises: E2 28 yields "?"
        // then "(".
        if (!IsWholeSequence(text, at, length) || lead < 0x20 || lead == 0x7F) {
            safe += '?';
            ++at;
            continue;
        }
        // C1 control characters, U+0080 to U+009F, are two bytes starting with 0xC2.
        if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            safe += '?';
        } else {
            safe.append(text.substr(at, length));
        }
        at += length;
    }
    return safe;
}

bool AllPassed(const std::vector<StepReport> &steps)
{
    // Off counts as passing, since the program does without it; an empty list counts as all
    // passed.
    return std::ranges::all_of(steps, [](const StepReport &step) {
        return step.result == StepResult::Passed || step.result == StepResult::Off;
    });
}

void WriteReport(std::ostream &out, const std::vector<StepReport> &steps, bool quiet)
{
    std::vector<const StepReport *> shown;
    for (const StepReport &step : steps) {
        // Quiet keeps failed rows only, writes nothing if none failed, and never writes the
        // summary.
        if (!quiet || step.result == StepResult::Failed) {
            shown.push_back(&step);
        }
    }
    if (shown.empty()) {
        return;
    }
    const std::array<std::string_view, 4> headings{"STEP", "METHOD", "MS", "RESULT"};
    std::size_t stepWidth = Characters(headings[0]);
    std::size_t methodWidth = Characters(headings[1]);
    // Widths are measured on the same safe text printed below, so replacements and "..." are
    // counted.
    for (const StepReport *step : shown) {
        stepWidth = std::max(stepWidth, Characters(TerminalText(step->step)));
        methodWidth = std::max(methodWidth, Characters(TerminalText(step->method)));
    }
    constexpr std::size_t kMsWidth = 6;
    Pad(out, headings[0], stepWidth);
    Pad(out, headings[1], methodWidth);
    Pad(out, headings[2], kMsWidth);
    out << headings[3] << '\n';
    for (const StepReport *step : shown) {
        Pad(out, TerminalText(step->step), stepWidth);
        Pad(out, step->method.empty() ? "-" : TerminalText(step->method), methodWidth);
        // Skipped and off steps never ran, so their time shows "-" instead of 0.
        Pad(out,
            step->result == StepResult::Skipped || step->result == StepResult::Off
                    ? "-"
                    : std::to_string(step->elapsed.count()),
            kMsWidth);
        out << ResultWord(step->result) << ": " << TerminalText(step->outcome) << '\n';
        for (const std::string &advice : step->advice) {
            out << kIndent << TerminalText(advice, 1000) << '\n';
        }
        for (const std::string &warning : step->warnings) {
            out << kIndent << "warning: " << TerminalText(warning, 1000) << '\n';
        }
    }
    if (quiet) {
        return;
    }
    const auto count = [&steps](StepResult result) {
        return std::ranges::count(steps, result, &StepReport::result);
    };
    const auto warned = std::ranges::count_if(
            steps, [](const StepReport &step) { return !step.warnings.empty(); });
    const std::string warnedText =
            warned == 0 ? "" : ", " + std::to_string(warned) + " with a warning";
    out << '\n';
    const auto off = count(StepResult::Off);
    const std::string offText = off == 0 ? "" : ", " + std::to_string(off) + " off";
    // With 10 steps, 8 passed and 2 off, AllPassed holds but off is 2, so the second wording gives
    // "8 of 10 passed, 2 off".
    if (AllPassed(steps) && off == 0) {
        out << "All " << steps.size() << " steps passed" << warnedText << ".\n";
    } else if (AllPassed(steps)) {
        out << "Every step passed but those the document switches off: "
            << count(StepResult::Passed) << " of " << steps.size() << " passed" << offText
            << warnedText << ".\n";
    } else {
        out << count(StepResult::Passed) << " of " << steps.size() << " steps passed, "
            << count(StepResult::Failed) << " failed, " << count(StepResult::Skipped) << " skipped"
            << offText << warnedText << ".\n";
    }
}

} // namespace velmora
