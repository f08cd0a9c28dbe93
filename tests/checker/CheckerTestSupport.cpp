/*
 * Shared fixture and helpers for the checker tests. SandboxCheckTest starts a SandboxServer and
 * turns the sandbox's addresses into CheckSettings, so StartSandbox must run before Settings or
 * the argument-free RunCheck, both of which read through the sandbox pointer. StepNamed,
 * Described, EveryStepPassed and AdviceHolds read the StepReport list that DeploymentCheck::Run
 * returns. TemplateWith and TemplateReplacing edit the sandbox's configuration template into
 * documents that tests serve in place of the sandbox's own.
 */
#include "tests/checker/CheckerTestSupport.h"

#include "checker/DeploymentCheck.h"
#include "sandbox/ConfigDocument.h"

namespace velmora {

const std::vector<MethodStep> &MethodSteps()
{
    // Built once, on the first call; each section is the document's element name for the method's
    // configuration.
    static const std::vector<MethodStep> steps{
            {"taobao.taobaoke.items.get", std::string(StepName::kItemSearch), "TaobaokeItem"},
            {"taobao.users.get", std::string(StepName::kSellerLookup), "TaobaoUsers"},
            {"taobao.itemcats.get", std::string(StepName::kCategories), "TaobaoCats"},
            {"taobao.shop.get", std::string(StepName::kShopLookup), "TaobaoShop"},
            {"taobao.taobaoke.shops.convert", std::string(StepName::kShopLink), "TaobaokeShop"},
            {"taobao.taobaoke.listurl.get", std::string(StepName::kKeywordLink), "TaobaokeListurl"},
    };
    return steps;
}

void SandboxCheckTest::StartSandbox(SandboxOptions options)
{
    // Request logging is turned off whatever the caller passed.
    options.logRequests = false;
    // Replacing the pointer destroys any sandbox an earlier call started.
    sandbox = std::make_unique<SandboxServer>(std::move(options));
}

CheckSettings SandboxCheckTest::Settings() const
{
    CheckSettings settings;
    settings.deployment.siteRoot = sandbox->SiteRoot();
    settings.deployment.configPath = sandbox->ConfigPath();
    settings.deployment.affiliateNick = "velmorapub";
    settings.deployment.rankImageBase = sandbox->RankImageBase();
    return settings;
}

std::vector<StepReport> SandboxCheckTest::RunCheck(const CheckSettings &settings)
{
    DeploymentCheck check(settings);
    return check.Run();
}

const StepReport &StepNamed(const std::vector<StepReport> &steps, const std::string &name)
{
    for (const StepReport &step : steps) {
        if (step.step == name) {
            return step;
        }
    }
    ADD_FAILURE() << "no step " << name;
    // A default report is returned so that callers can still read fields after ADD_FAILURE, which
    // records the failure without ending the test.
    static const StepReport kNone;
    return kNone;
}

std::string Described(const StepReport &step)
{
    std::string text = step.step + " [" + step.method + "] " + step.outcome;
    for (const std::string &advice : step.advice) {
        text += "\n    " + advice;
    }
    return text;
}

testing::AssertionResult EveryStepPassed(const std::vector<StepReport> &steps)
{
    testing::AssertionResult result = testing::AssertionSuccess();
    for (const StepReport &step : steps) {
        if (step.result != StepResult::Passed) {
            // Turns into a failure at the first step that did not pass; each later one only
            // appends its description.
            if (result) {
                result = testing::AssertionFailure();
            }
            result << "\n" << Described(step);
        }
    }
    return result;
}

bool AdviceHolds(const StepReport &step, const std::string &text)
{
    for (const std::string &advice : step.advice) {
        if (advice.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string TemplateWith(const std::string &path, const std::string &text)
{
    std::string document(ConfigTemplate());
    std::size_t at = 0;
    std::string_view rest = path;
    std::string last;
    // Walks the path one element name at a time, each search starting just past the previous
    // opening tag: for "api/app_sec" it finds <api>, then the first <app_sec> after it.
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        last = std::string(rest.substr(0, slash));
        at = document.find("<" + last + ">", at);
        EXPECT_NE(at, std::string::npos) << path;
        // The 2 skips the angle brackets, leaving at on the first character of the element's
        // content.
        at += last.size() + 2;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    const auto end = document.find("</" + last + ">", at);
    EXPECT_NE(end, std::string::npos) << path;
    // Only the content between the last element's opening and closing tags is replaced; the tags
    // themselves stay.
    return document.replace(at, end - at, text);
}

std::string TemplateReplacing(const std::string &from, const std::string &to)
{
    std::string document(ConfigTemplate());
    EXPECT_NE(document.find(from), std::string::npos) << from;
    for (auto at = document.find(from); at != std::string::npos;
         at = document.find(from, at + to.size())) {
        document.replace(at, from.size(), to);
    }
    return document;
}

} // namespace velmora
