#pragma once

#include "tests/controller/SandboxFormTest.h"
#include "tests/faults/PageMarkup.h"
#include "tests/support/Dialects.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// The main window's logic against the sandbox marketplace, for the fault modes: the sandbox runs
// with its hostile sellers, and every page the window received is checked for markup of its own
// when the test ends.
class FaultFixture : public SandboxFormTest
{
protected:
    void StartSandbox(SandboxOptions options) override;
    void TearDown() override;

    // Options for the sandbox in the row's dialect, which serves that dialect's template.
    static SandboxOptions OptionsIn(const DialectRow &row);

    // Controls enabled, caption back to WindowCaption, no run active.
    void ExpectWindowGivenBack() const;
    // The failure message exactly `count` times, each with the window's caption.
    void ExpectFailureMessages(std::size_t count) const;

    // Every block of a full page with its seller's columns as the row's dialect fills them: a
    // location always, a credit badge with the member lookup only.
    static void ExpectSellerColumns(const std::vector<ShownBlock> &blocks, const DialectRow &row);

    std::vector<std::string> DesignTimeTree() const;
    // "所有类目" and the catalogue's top-level categories as a fetched tree shows them.
    std::vector<std::string> FetchedTree() const;

    // Switches the sandbox's faults; options.faults holds the ones it started with.
    void SetFaults(const SandboxFaults &faults) { sandbox->SetFaults(faults); }
};

// Peak resident memory of this process so far, in bytes.
long PeakResidentBytes();

// A sanitizer keeps freed memory aside and adds its own: the process's peak then says nothing
// about what the program holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPeakMemoryIsTheProgramsOwn = false;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kPeakMemoryIsTheProgramsOwn = false;
#  else
inline constexpr bool kPeakMemoryIsTheProgramsOwn = true;
#  endif
#else
inline constexpr bool kPeakMemoryIsTheProgramsOwn = true;
#endif

} // namespace velmora
