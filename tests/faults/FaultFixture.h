#pragma once

#include "controller/Form1.h"
#include "sandbox/SandboxServer.h"
#include "tests/controller/FakeWindowView.h"
#include "tests/faults/PageMarkup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char *kItemSearch = "taobao.taobaoke.items.get";
inline constexpr const char *kUserLookup = "taobao.users.get";
inline constexpr const char *kCategories = "taobao.itemcats.get";
inline constexpr const char *kShopLookup = "taobao.shop.get";
inline constexpr const char *kShopLink = "taobao.taobaoke.shops.convert";
inline constexpr const char *kKeywordLink = "taobao.taobaoke.listurl.get";

// The main window's logic against the sandbox marketplace, for the fault modes: the sandbox runs
// in-process on a free port with its hostile sellers, the fake window stands in for the display
// and the test's thread is the main thread. Every page the window received is checked for markup
// of its own when the test ends.
class FaultFixture : public testing::Test
{
protected:
    // A sandbox with hostile sellers and without log lines, then the window's logic on it.
    void Start(SandboxOptions options = {});
    void StartSandbox(SandboxOptions options);
    void CreateForm();
    // Start, FormCreate, and the first search run to its end.
    void StartAndSearch(SandboxOptions options = {});
    void TearDown() override;

    // Runs the main thread's tasks until no run is active and the window is given back.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Controls enabled, caption back to WindowCaption, no run active.
    void ExpectWindowGivenBack() const;
    // The failure message exactly `count` times, each with the window's caption.
    void ExpectFailureMessages(std::size_t count) const;

    std::vector<RecordedRequest> RequestsOf(const std::string &method) const;
    std::vector<std::string> DesignTimeTree() const;
    // "所有类目" and the catalogue's top-level categories as a fetched tree shows them.
    std::vector<std::string> FetchedTree() const;

    // Switches the sandbox's faults; options.faults holds the ones it started with.
    void SetFaults(const SandboxFaults &faults) { sandbox->SetFaults(faults); }

    std::unique_ptr<SandboxServer> sandbox;
    FakeWindowView view;
    Deployment deployment;
    std::unique_ptr<TForm1> form;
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
