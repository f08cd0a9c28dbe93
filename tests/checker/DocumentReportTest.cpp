// The check against the configuration server and the documents a publisher may upload: a clean
// pass, the server down or without the document, documents that are not whole, and documents
// that rename what the gateway does not take.

#include "tests/checker/CheckerTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

// Runs the check once against a sandbox with no faults and fixes both the outcome of every step
// and the order of all 14 step names.
TEST_F(SandboxCheckTest, ACleanDeploymentPassesEveryStepInTheProgramsOrder)
{
    StartSandbox();
    const std::vector<StepReport> steps = RunCheck();
    EXPECT_TRUE(EveryStepPassed(steps));
    std::vector<std::string> names;
    for (const StepReport &step : steps) {
        names.push_back(step.step);
    }
    const std::vector<std::string> expected{"configuration document",
                                            "keys",
                                            "section TaobaokeItem",
                                            "section TaobaoUsers",
                                            "section TaobaoCats",
                                            "section TaobaoShop",
                                            "section TaobaokeShop",
                                            "section TaobaokeListurl",
                                            "item search",
                                            "seller lookup",
                                            "top-level categories",
                                            "shop lookup",
                                            "shop link",
                                            "keyword link"};
    EXPECT_EQ(names, expected);
    // The key and the 32-character secret length come from the sandbox's own document.
    EXPECT_EQ(StepNamed(steps, "keys").outcome, "key 12009127, secret present, 32 characters");
    // Each method must be named both by the step that sends it and by the section step that reads
    // its configuration.
    for (const MethodStep &method : MethodSteps()) {
        EXPECT_EQ(StepNamed(steps, method.step).method, method.method);
        EXPECT_EQ(StepNamed(steps, "section " + method.section).method, method.method);
    }
    EXPECT_NE(StepNamed(steps, "item search").outcome.find("items"), std::string::npos);
    // The outcome counts the top-level categories returned; the sandbox answers with 60.
    EXPECT_EQ(StepNamed(steps, "top-level categories").outcome, "60 categories");
}

// A step that fails, what its outcome and advice hold, and the steps after it that are skipped.
struct DocumentCase
{
    std::string name;
    // Sets sandbox faults before the sandbox starts; the cases' `none` leaves the options as they
    // are.
    std::function<void(SandboxOptions &)> setUp;
    std::string document; // served instead of the sandbox's own when not empty
    // The one step that must fail; outcome and advice are texts that its outcome and one of its
    // advice lines must contain.
    std::string failing;
    std::string outcome;
    std::string advice;
    std::vector<std::string> alsoFailing; // further steps the same fault fails
    bool laterStepsSkipped = false;       // every step after the failing one is skipped
};

// The cases are built once, as a static, on the first call.
const std::vector<DocumentCase> &DocumentCases()
{
    const auto none = [](SandboxOptions &) {
    };
    // A broken or missing document skips every later step. Without <api> only keys and the
    // requests that need credentials fail, since no request goes out. A left placeholder keeps the
    // key but gives the 11-character secret "@MY_SECRET@". A secret from another key passes keys
    // and fails item search with Invalid Signature. A partial document fails all six section
    // steps. The other cases break one section and fail either its section step or the one request
    // that reads it.
    static const std::vector<DocumentCase> cases{
            {"DocumentMissing",
             [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Missing; },
             {},
             "configuration document",
             "HTTP 404",
             "there is nothing at that address; put it there, or correct VELMORA_SITE_ROOT and "
             "VELMORA_CONFIG_PATH",
             {},
             true},
            {"DocumentNotXml",
             none,
             "<config><api><app_key>@APP_KEY@</app_key>",
             "configuration document",
             "not XML",
             "is not well-formed XML",
             {},
             true},
            {"DocumentWithoutApi",
             none,
             TemplateReplacing("api>", "apx>"),
             "keys",
             "no <api>",
             "add it with <app_key> and <app_sec>",
             // Without credentials no request goes out.
             {"item search", "top-level categories", "keyword link"}},
            {"SecretHoldsAnElement",
             none,
             TemplateWith("api/app_sec", "<b>@APP_SECRET@</b>"),
             "keys",
             "malformed api/app_sec",
             "api/app_sec holds more than a text",
             {},
             true},
            {"SecretLeftAPlaceholder",
             none,
             TemplateWith("api/app_sec", "@MY_SECRET@"),
             "keys",
             "key 12009127, secret present, 11 characters",
             "api/app_sec still holds the template's placeholder",
             {"item search", "top-level categories", "keyword link"}},
            {"SecretOfAnotherKey",
             none,
             TemplateWith("api/app_sec", "0123456789abcdef0123456789abcdef"),
             "item search",
             "error 25 Invalid Signature",
             "the key and the secret do not belong together",
             {"top-level categories", "keyword link"}},
            {"DocumentPartial",
             [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Partial; },
             {},
             "section TaobaokeItem",
             "missing TaobaokeItem/name/v",
             "falls back on its built-in name or value there",
             {"section TaobaoUsers",
              "section TaobaoCats",
              "section TaobaoShop",
              "section TaobaokeShop",
              "section TaobaokeListurl"}},
            {"ItemNameHoldsAnElement",
             none,
             TemplateWith("TaobaokeItem/name/keyword", "<i>keyword</i>"),
             "section TaobaokeItem",
             "malformed TaobaokeItem/name/keyword",
             "reading stopped there",
             {}},
            {"GatewayOfOneSectionDown",
             none,
             TemplateWith("TaobaoShop/name/http", ClosedSiteRoot() + "router/rest"),
             "shop lookup",
             "connection refused",
             "correct TaobaoShop/name/http",
             {}},
            {"AnswerCheckedForAnotherElement",
             none,
             TemplateWith("TaobaoCats/xmlname/item_cats", "categories"),
             "top-level categories",
             "no <categories>",
             "set TaobaoCats/xmlname/item_cats to the name the gateway answers with",
             {}},
            // Renamed parameters the gateway does not take: the advice names the element.
            {"AffiliateNickRenamed",
             none,
             TemplateWith("TaobaokeItem/name/nick", "nick_name"),
             "item search",
             "error 40 Missing Required Arguments:nick",
             "TaobaokeItem/name/nick sends nick under the name \"nick_name\"",
             {}},
            // A renamed parameter is signed where its new name sorts: the gateway takes the
            // signature and misses the parameter.
            {"AffiliateNickRenamedOutOfOrder",
             none,
             TemplateWith("TaobaokeItem/name/nick", "affiliate"),
             "item search",
             "error 40 Missing Required Arguments:nick",
             "TaobaokeItem/name/nick sends nick under the name \"affiliate\"",
             {}},
            {"SellerNicksRenamed",
             none,
             TemplateWith("TaobaoUsers/name/nicks", "nicks_list"),
             "seller lookup",
             "error 40 Missing Required Arguments:nicks",
             "TaobaoUsers/name/nicks sends nicks under the name \"nicks_list\"",
             {}},
            {"ShopIdsRenamed",
             none,
             TemplateWith("TaobaokeShop/name/sids", "shop_ids"),
             "shop link",
             "error 40 Missing Required Arguments:sids",
             "TaobaokeShop/name/sids sends sids under the name \"shop_ids\"",
             {}},
            {"KeywordOfTheLinkRenamed",
             none,
             TemplateWith("TaobaokeListurl/name/q", "query"),
             "keyword link",
             "error 40 Missing Required Arguments:q",
             "TaobaokeListurl/name/q sends q under the name \"query\"",
             {}},
            {"MethodParameterRenamed",
             none,
             TemplateWith("TaobaoShop/name/method", "api_method"),
             "shop lookup",
             "error 21 Missing Method",
             "TaobaoShop/name/method sends method under the name \"api_method\"",
             {}},
            {"UnknownMethod",
             none,
             TemplateWith("TaobaoCats/cond/method", "taobao.itemcats.list"),
             "top-level categories",
             "error 22 Invalid Method",
             "does not know the method \"taobao.itemcats.list\": correct TaobaoCats/cond/method",
             {}},
            {"VersionNotTaken",
             none,
             TemplateWith("TaobaokeItem/cond/v", "3.0"),
             "item search",
             "error 41 Invalid Arguments:v",
             "refuses the value of \"v\", \"3.0\": correct TaobaokeItem/cond/v",
             {}},
            {"FormatNotXml",
             none,
             TemplateWith("TaobaokeListurl/cond/format", "json"),
             "keyword link",
             "error 41 Invalid Arguments:format",
             "refuses the value of \"format\", \"json\": correct TaobaokeListurl/cond/format",
             {}},
    };
    return cases;
}

class DocumentReportTest : public SandboxCheckTest, public testing::WithParamInterface<DocumentCase>
{};

TEST_P(DocumentReportTest, NamesTheFailingStepAndItsFix)
{
    const DocumentCase &c = GetParam();
    SandboxOptions options;
    c.setUp(options);
    // A TemporaryFile is made even for an empty document, but it reaches the sandbox only when the
    // case has one.
    const TemporaryFile document(c.document);
    if (!c.document.empty()) {
        options.configDocumentFile = document.Path();
    }
    StartSandbox(options);
    const std::vector<StepReport> steps = RunCheck();

    // Set once the failing step is reached in report order: later steps may be skipped, earlier
    // ones may not.
    bool afterFailing = false;
    // Each step takes the first branch that matches: the failing step itself; then any step after
    // it when the case skips all later steps; then the named co-failures; then a skip, allowed
    // only after the failing step; otherwise it must pass.
    for (const StepReport &step : steps) {
        if (step.step == c.failing) {
            EXPECT_EQ(step.result, StepResult::Failed) << Described(step);
            EXPECT_NE(step.outcome.find(c.outcome), std::string::npos) << Described(step);
            EXPECT_TRUE(AdviceHolds(step, c.advice)) << Described(step);
            afterFailing = true;
        } else if (afterFailing && c.laterStepsSkipped) {
            EXPECT_EQ(step.result, StepResult::Skipped) << Described(step);
        } else if (std::ranges::find(c.alsoFailing, step.step) != c.alsoFailing.end()) {
            EXPECT_EQ(step.result, StepResult::Failed) << Described(step);
        } else if (step.result == StepResult::Skipped) {
            // Only what needs a failed step is skipped.
            EXPECT_TRUE(afterFailing) << Described(step);
        } else {
            EXPECT_EQ(step.result, StepResult::Passed) << Described(step);
        }
    }
    // Without this, a misspelt failing name would leave the loop checking only passes and skips.
    EXPECT_TRUE(afterFailing) << "no step " << c.failing;
}

// Runs each DocumentCase as its own test, named by the case's name through CaseNames::ByName.
INSTANTIATE_TEST_SUITE_P(EveryDocument,
                         DocumentReportTest,
                         testing::ValuesIn(DocumentCases()),
                         CaseNames::ByName{});

// With nothing listening at the site root, the first step fails as connection refused and every
// one of the other 13 is skipped for want of the document.
TEST_F(SandboxCheckTest, AConfigurationServerThatIsDownFailsTheFirstStepAndSkipsTheRest)
{
    CheckSettings settings;
    settings.deployment.siteRoot = ClosedSiteRoot();
    settings.deployment.configPath = "taoke/a/b/api.php";
    settings.deployment.affiliateNick = "velmorapub";
    const std::vector<StepReport> steps = RunCheck(settings);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].step, "configuration document");
    EXPECT_EQ(steps[0].result, StepResult::Failed);
    EXPECT_EQ(steps[0].outcome, "connection refused");
    // The advice names the unreachable site root exactly as configured.
    EXPECT_TRUE(AdviceHolds(steps[0], "nothing answers at " + settings.deployment.siteRoot))
            << Described(steps[0]);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].result, StepResult::Skipped) << Described(steps[i]);
        EXPECT_EQ(steps[i].outcome, "needs the configuration document");
    }
    // The report still lists all 14 steps when the first one fails.
    EXPECT_EQ(steps.size(), 14u);
}

// With the nick cleared, the two steps that would send it fail as "not sent", and categories,
// which needs no nick, still passes; shop link is skipped.
TEST_F(SandboxCheckTest, ABuildWithoutAnAffiliateNickSendsNoRequestThatNeedsOne)
{
    StartSandbox();
    CheckSettings settings = Settings();
    settings.deployment.affiliateNick.clear();
    const std::vector<StepReport> steps = RunCheck(settings);
    for (const char *name : {"item search", "keyword link"}) {
        const StepReport &step = StepNamed(steps, name);
        EXPECT_EQ(step.result, StepResult::Failed) << Described(step);
        EXPECT_EQ(step.outcome, "not sent") << Described(step);
        EXPECT_EQ(step.advice,
                  std::vector<std::string>{"the affiliate nick (VELMORA_AFFILIATE_NICK) is empty"})
                << Described(step);
    }
    EXPECT_EQ(StepNamed(steps, "top-level categories").result, StepResult::Passed);
    EXPECT_EQ(StepNamed(steps, "shop link").result, StepResult::Skipped);
    // The sandbox's request record shows that neither method needing the nick was sent.
    for (const RecordedRequest &request : sandbox->Requests()) {
        EXPECT_NE(request.method, "taobao.taobaoke.items.get");
        EXPECT_NE(request.method, "taobao.taobaoke.listurl.get");
    }
}

} // namespace

} // namespace velmora
