#pragma once

#include "checker/CheckSettings.h"
#include "checker/StepReport.h"
#include "harness/TemporaryFile.h"
#include "sandbox/SandboxServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A service method with the step that sends it and the document section that configures it.
struct MethodStep
{
    std::string method;
    std::string step;
    std::string section;
};

// The six, in the order the check sends them.
const std::vector<MethodStep> &MethodSteps();

// The check against the sandbox marketplace, started in-process on a free port without log lines.
class SandboxCheckTest : public testing::Test
{
protected:
    void StartSandbox(SandboxOptions options = {});
    // The sandbox's deployment as a build for it would carry it.
    CheckSettings Settings() const;

    std::vector<StepReport> RunCheck() const { return RunCheck(Settings()); }

    static std::vector<StepReport> RunCheck(const CheckSettings &settings);

    std::unique_ptr<SandboxServer> sandbox;
};

// The report of the step of that name; fails the test when there is none.
const StepReport &StepNamed(const std::vector<StepReport> &steps, const std::string &name);

// Every step passed, or, when it did not, what it said.
testing::AssertionResult EveryStepPassed(const std::vector<StepReport> &steps);

// The step and all it said, for a failure message.
std::string Described(const StepReport &step);

// Whether any advice line of the step holds the text.
bool AdviceHolds(const StepReport &step, const std::string &text);

// The sandbox's configuration template (placeholders kept) with the text of one element
// replaced: `path` is "Section/group/element", which the template holds once.
std::string TemplateWith(const std::string &path, const std::string &text);

// The template with every occurrence of `from` replaced by `to`; it must hold one at least.
std::string TemplateReplacing(const std::string &from, const std::string &to);

} // namespace velmora
