// The check's requests are the program's own: the same parameters with the same values as the
// main window's logic sends at start-up and in one ordinary use.

#include "controller/Form1.h"
#include "controller/SellerLink.h"
#include "harness/FakeWindowView.h"
#include "tests/checker/CheckerTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace velmora {

namespace {

using Params = std::map<std::string, std::string>;

// The parameters of the last request of each method, without the time and the signature.
std::map<std::string, Params> LastRequests(const SandboxServer &sandbox)
{
    std::map<std::string, Params> last;
    for (const RecordedRequest &request : sandbox.Requests()) {
        if (!request.method.empty()) {
            Params params = request.params;
            params.erase("timestamp");
            params.erase("sign");
            last[request.method] = std::move(params);
        }
    }
    return last;
}

// Start-up, a search for the keyword, a click on the first seller, the keyword link button.
std::map<std::string, Params>
ProgramRequests(SandboxServer &sandbox, const Deployment &deployment, const std::string &keyword)
{
    FakeWindowView view;
    TForm1 form(view, deployment);
    const auto idle = [&] {
        return view.PumpUntil([&] { return !form.IsSearching() && view.controlsEnabled; });
    };
    form.FormCreate();
    EXPECT_TRUE(idle());
    view.keyword = keyword;
    form.Button1Click();
    EXPECT_TRUE(idle());
    const std::string nicks = LastRequests(sandbox)["taobao.users.get"]["nicks"];
    bool cancel = false;
    form.WebBrowser1BeforeNavigate2(MakeSellerLink(nicks.substr(0, nicks.find(','))), cancel);
    EXPECT_TRUE(idle());
    form.Button2Click();
    EXPECT_TRUE(idle());
    return LastRequests(sandbox);
}

TEST_F(SandboxCheckTest, SendsEachMethodExactlyAsTheProgramDoes)
{
    StartSandbox();
    const CheckSettings settings = Settings();
    std::map<std::string, Params> program =
            ProgramRequests(*sandbox, settings.deployment, settings.keyword);
    sandbox->ClearRequests();
    ASSERT_TRUE(EveryStepPassed(RunCheck(settings)));
    std::map<std::string, Params> check = LastRequests(*sandbox);

    ASSERT_EQ(program.size(), MethodSteps().size());
    // The program asks for every seller of the page, the check for the first one, whose shop
    // the program opened.
    const std::string programNicks = program["taobao.users.get"]["nicks"];
    const std::string firstSeller = programNicks.substr(0, programNicks.find(',') + 1);
    EXPECT_EQ(check["taobao.users.get"]["nicks"], firstSeller);
    EXPECT_EQ(program["taobao.shop.get"]["nick"] + ",", firstSeller);
    program["taobao.users.get"].erase("nicks");
    check["taobao.users.get"].erase("nicks");
    for (const MethodStep &method : MethodSteps()) {
        EXPECT_EQ(check[method.method], program[method.method]) << method.method;
    }
}

} // namespace

} // namespace velmora
