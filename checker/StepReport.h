#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class StepResult {
    Passed,
    Failed,
    Skipped, // not tried: a step it needs failed
    Off,     // not tried: the document switches off what it checks, and the program does without
};

// One row of the check's report: a step of the program's start-up or of its ordinary use.
struct StepReport
{
    std::string step;   // "item search"
    std::string method; // the service method as the document names it; empty for no request
    StepResult result = StepResult::Passed;
    std::string outcome;
    std::chrono::milliseconds elapsed{};
    std::vector<std::string> advice; // for a failed step: what to do
    // What the publisher should know whatever the result; a warning never fails a step.
    std::vector<std::string> warnings{};
};

// The address a step fetched from: the document's, or the gateway a request went to.
struct StepAddress
{
    std::string_view step;
    std::string address;
};

// The steps, in the order the check takes them; each section of the document is checked in a
// step of its own, named by kSectionStep and the section.
namespace StepName {
inline constexpr std::string_view kDocument = "configuration document";
inline constexpr std::string_view kKeys = "keys";
inline constexpr std::string_view kSectionStep = "section ";
inline constexpr std::string_view kItemSearch = "item search";
inline constexpr std::string_view kSellerLookup = "seller lookup";
inline constexpr std::string_view kCategories = "top-level categories";
inline constexpr std::string_view kShopLookup = "shop lookup";
inline constexpr std::string_view kShopLink = "shop link";
inline constexpr std::string_view kKeywordLink = "keyword link";
// Only where the publisher's relay signs: a method the document does not name is refused.
inline constexpr std::string_view kRelayRefusal = "relay refusal";
} // namespace StepName

} // namespace velmora
