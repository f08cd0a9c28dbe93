#include "app/DemoDeployment.h"
#include "app/DemoSandbox.h"
#include "clients/HttpClient.h"
#include "controller/Form1.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeWindowView.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Only bounds a broken case; it measures nothing.
constexpr auto kGenerousLimit = 20s;

int PortOf(const std::string &address)
{
    return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

bool Serves(const std::string &siteRoot)
{
    try {
        HttpClient().Get(siteRoot);
        return true;
    } catch (const HttpError &) {
        return false;
    }
}

// The values of a demo build whose sandbox port is the port of `siteRoot`, with every address
// of the sandbox's defaults.
Deployment CompiledFor(const std::string &siteRoot)
{
    Deployment deployment{siteRoot,
                          "taoke/8f14e45fceea167a5a36dedd4bea2543/"
                          "c9f0f895fb98ab9159f51fd0297e236d/api.php",
                          "velmorapub",
                          "80726415",
                          siteRoot,
                          siteRoot + "newrank/"};
    deployment.gatewayUrl = siteRoot + "router/rest";
    return deployment;
}

// The main window's logic of a demo on its sandbox, with a fake window and the test's thread as
// the main thread, as far as its first results page.
class DemoWindow
{
public:
    explicit DemoWindow(const Deployment &compiled)
        : m_sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit)
    {
        m_started = m_sandbox.Start();
        if (m_started.empty()) {
            m_deployment = DemoDeployment(compiled, m_sandbox.SiteRoot());
            m_form = std::make_unique<TForm1>(view, m_deployment);
            m_form->FormCreate();
        }
    }

    ~DemoWindow() { m_form.reset(); }

    const std::string &StartFailure() const { return m_started; }

    const DemoSandbox &Sandbox() const { return m_sandbox; }

    TForm1 &Form() { return *m_form; }

    // Runs the main thread's tasks until no search runs and the window is given back.
    bool WaitIdle()
    {
        return view.PumpUntil([this] { return !m_form->IsSearching() && view.controlsEnabled; },
                              kGenerousLimit);
    }

    FakeWindowView view;

private:
    DemoSandbox m_sandbox;
    std::string m_started;
    Deployment m_deployment;
    std::unique_ptr<TForm1> m_form;
};

// Whether the last page shown holds items.
bool ShowsItems(const FakeWindowView &view)
{
    return !view.pages.empty()
            && view.pages.back().find("<div class=\"mydiv\">") != std::string::npos;
}

// Whether the process (not necessarily a child of this one) ends within the limit. Only bounds a
// broken case; it measures nothing.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!process.Valid()) {
        return errno == ESRCH; // gone already
    }
    pollfd ended{process.Get(), POLLIN, 0};
    return ::poll(&ended, 1, static_cast<int>(limit.count())) == 1;
}

TEST(DemoSandboxTest, StartsASandboxOfItsOwnAndStopsItWhenItGoes)
{
    pid_t pid = 0;
    std::string siteRoot;
    {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
        EXPECT_EQ(sandbox.SiteRoot(), "");
        ASSERT_EQ(sandbox.Start(), "");
        pid = sandbox.ProcessId();
        ASSERT_GT(pid, 0);
        siteRoot = sandbox.SiteRoot();
        ASSERT_TRUE(siteRoot.starts_with("http://127.0.0.1:")) << siteRoot;
        EXPECT_TRUE(Serves(siteRoot));
        // A terminal's Ctrl+C reaches the program alone, which then stops the sandbox itself.
        EXPECT_NE(::getpgid(pid), ::getpgrp());
        EXPECT_EQ(sandbox.Start(), "") << "a second start while it runs";
        EXPECT_EQ(sandbox.ProcessId(), pid);
        EXPECT_EQ(sandbox.SiteRoot(), siteRoot);
    }
    // Going waits for the sandbox's end, so nothing is left serving.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_FALSE(Serves(siteRoot));
}

// Another user's server on the port of the deployment values, answering as a sandbox would: the
// demo's window must show, fetch and open nothing of it.
TEST(DemoSandboxTest, TheWindowNeverReachesAListenerOnTheCompiledPort)
{
    LoopbackServer foreign;
    foreign.SetBody("<html>log in here</html>");
    const std::string foreignRoot = foreign.BaseUrl() + "/";
    ASSERT_TRUE(Serves(foreignRoot));
    const std::vector<std::string> testsOwn = foreign.Targets();

    DemoWindow demo(CompiledFor(foreignRoot));
    ASSERT_EQ(demo.StartFailure(), "");
    ASSERT_NE(demo.Sandbox().SiteRoot(), foreignRoot);
    ASSERT_TRUE(demo.WaitIdle());
    EXPECT_TRUE(demo.view.warnings.empty());
    ASSERT_TRUE(ShowsItems(demo.view));
    const std::string &page = demo.view.pages.back();
    EXPECT_NE(page.find(demo.Sandbox().SiteRoot() + "newrank/"), std::string::npos)
            << "the badges come from the demo's sandbox";
    EXPECT_EQ(page.find(foreignRoot), std::string::npos);

    demo.Form().Label5Click(); // the web address under the tree
    demo.view.keyword = "连衣裙";
    demo.Form().Button2Click(); // the keyword's link
    ASSERT_TRUE(demo.WaitIdle());
    ASSERT_EQ(demo.view.openedUrls.size(), 2u);
    for (const std::string &opened : demo.view.openedUrls) {
        EXPECT_TRUE(opened.starts_with(demo.Sandbox().SiteRoot())) << opened;
    }
    EXPECT_EQ(foreign.Targets(), testsOwn);
}

// Each window has a sandbox of its own; the first closing leaves the second one working.
TEST(DemoSandboxTest, TwoDemosSideBySideAndTheFirstClosing)
{
    const Deployment compiled = CompiledFor(ClosedSiteRoot());
    auto first = std::make_unique<DemoWindow>(compiled);
    DemoWindow second(compiled);
    ASSERT_EQ(first->StartFailure(), "");
    ASSERT_EQ(second.StartFailure(), "");
    EXPECT_NE(first->Sandbox().SiteRoot(), second.Sandbox().SiteRoot());
    ASSERT_TRUE(first->WaitIdle());
    ASSERT_TRUE(second.WaitIdle());
    EXPECT_TRUE(ShowsItems(first->view));
    EXPECT_TRUE(ShowsItems(second.view));

    const pid_t firstSandbox = first->Sandbox().ProcessId();
    first.reset();
    EXPECT_EQ(::kill(firstSandbox, 0), -1);

    const std::size_t shown = second.view.pages.size();
    second.view.keyword = "连衣裙";
    second.Form().Button1Click();
    ASSERT_TRUE(second.WaitIdle());
    EXPECT_TRUE(second.view.warnings.empty());
    EXPECT_GT(second.view.pages.size(), shown);
    EXPECT_TRUE(ShowsItems(second.view));
}

// What the shopper gives the program goes to the sandbox, but cannot choose its port.
TEST(DemoSandboxTest, ArgumentsReachTheSandboxButNotItsPort)
{
    LoopbackServer foreign;
    const std::string foreignPort = std::to_string(PortOf(foreign.BaseUrl()));
    DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE,
                        {"--port", foreignPort, "--app-key", "4242"},
                        kGenerousLimit);
    ASSERT_EQ(sandbox.Start(), "");
    EXPECT_NE(PortOf(sandbox.SiteRoot()), PortOf(foreign.BaseUrl()));
    const Deployment used = DemoDeployment(CompiledFor(ClosedSiteRoot()), sandbox.SiteRoot());
    const std::string document = HttpClient().Get(used.siteRoot + used.configPath);
    EXPECT_NE(document.find("<app_key>4242</app_key>"), std::string::npos) << document;
}

struct AddressCase
{
    const char *name;
    std::function<void(Deployment &)> compiled; // changes to the defaults of a build on 18964
    std::function<void(Deployment &)> expected; // changes to the defaults of a build on 40000
};

TEST(DemoDeploymentTest, MovesTheSandboxsAddressesAndKeepsTheRest)
{
    const auto none = [](Deployment &) {
    };
    const AddressCase cases[] = {
            {"the defaults", none, none},
            {"paths below the site root are kept",
             [](Deployment &d) {
                 d.webAddress += "shop/index.html";
                 d.rankImageBase = d.siteRoot + "images/newrank/";
             },
             [](Deployment &d) {
                 d.webAddress += "shop/index.html";
                 d.rankImageBase = d.siteRoot + "images/newrank/";
             }},
            {"addresses set elsewhere stay",
             [](Deployment &d) {
                 d.webAddress = "https://www.example.com/";
                 d.gatewayUrl = "https://gw.example.com/router/rest";
                 d.rankImageBase = "http://127.0.0.1:189640/newrank/";
             },
             [](Deployment &d) {
                 d.webAddress = "https://www.example.com/";
                 d.gatewayUrl = "https://gw.example.com/router/rest";
                 d.rankImageBase = "http://127.0.0.1:189640/newrank/";
             }},
            {"no gateway of its own",
             [](Deployment &d) { d.gatewayUrl.clear(); },
             [](Deployment &d) {
                 d.gatewayUrl.clear();
             }},
    };
    for (const AddressCase &c : cases) {
        Deployment compiled = CompiledFor("http://127.0.0.1:18964/");
        compiled.readTimeout = std::chrono::seconds(3);
        c.compiled(compiled);
        Deployment expected = CompiledFor("http://127.0.0.1:40000/");
        expected.readTimeout = std::chrono::seconds(3);
        c.expected(expected);
        const Deployment used = DemoDeployment(compiled, "http://127.0.0.1:40000/");
        EXPECT_EQ(used.siteRoot, expected.siteRoot) << c.name;
        EXPECT_EQ(used.configPath, expected.configPath) << c.name;
        EXPECT_EQ(used.affiliateNick, expected.affiliateNick) << c.name;
        EXPECT_EQ(used.chatGroup, expected.chatGroup) << c.name;
        EXPECT_EQ(used.webAddress, expected.webAddress) << c.name;
        EXPECT_EQ(used.rankImageBase, expected.rankImageBase) << c.name;
        EXPECT_EQ(used.gatewayUrl, expected.gatewayUrl) << c.name;
        EXPECT_EQ(used.readTimeout, expected.readTimeout) << c.name;
    }
}

// A crash or a signal that ends the program at once leaves it no time to stop the sandbox: the
// kernel must.
TEST(DemoSandboxTest, StopsWhenItsProgramIsKilled)
{
    // The orphaned sandbox is handed to this process, which can then see its end and reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);

    struct Started
    {
        pid_t pid = 0;
        int port = 0;
    };

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
        const Started started = sandbox.Start().empty()
                ? Started{sandbox.ProcessId(), PortOf(sandbox.SiteRoot())}
                : Started{};
        [[maybe_unused]] const ssize_t written = ::write(report[1], &started, sizeof started);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    Started started;
    ASSERT_EQ(::read(report[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    ::close(report[0]);
    const pid_t sandbox = started.pid;
    const std::string siteRoot = "http://127.0.0.1:" + std::to_string(started.port) + "/";
    ASSERT_GT(sandbox, 0);
    ASSERT_TRUE(Serves(siteRoot));

    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    const bool ended = EndsWithin(sandbox, kGenerousLimit);
    if (!ended) {
        ::kill(sandbox, SIGKILL);
    }
    int status = 0;
    ::waitpid(sandbox, &status, 0);
    EXPECT_TRUE(ended) << "the sandbox outlived its program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped cleanly on SIGTERM";
    EXPECT_FALSE(Serves(siteRoot));
}

// A stand-in for the sandbox program: a script, or nothing at all. A script that may keep running
// records its process id in "<program>.pid"; "@FOREIGN_PORT@" in it stands for the port of a
// server that the script did not start.
struct StartFailure
{
    const char *name;
    const char *script; // nullptr: no program at the path
    bool executable;
    std::chrono::milliseconds limit;
    const char *reason; // part of the message shown to the shopper
};

class DemoSandboxFailureTest : public ::testing::TestWithParam<StartFailure>
{
protected:
    void SetUp() override
    {
        m_folder = fs::path(::testing::TempDir()) / ("demo-sandbox-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        m_program = m_folder / "velmora-sandbox";
        if (GetParam().script != nullptr) {
            std::string script = GetParam().script;
            const std::string placeholder = "@FOREIGN_PORT@";
            if (const auto at = script.find(placeholder); at != std::string::npos) {
                script.replace(at, placeholder.size(), std::to_string(PortOf(m_foreign.BaseUrl())));
            }
            std::ofstream(m_program) << script;
            ::chmod(m_program.c_str(), GetParam().executable ? 0755 : 0644);
        }
    }

    void TearDown() override { fs::remove_all(m_folder); }

    LoopbackServer m_foreign;
    fs::path m_folder;
    fs::path m_program;
};

TEST_P(DemoSandboxFailureTest, SaysWhyAndLeavesNothingRunning)
{
    DemoSandbox sandbox(m_program, {}, GetParam().limit);
    const std::string failure = sandbox.Start();
    EXPECT_NE(failure.find(GetParam().reason), std::string::npos) << failure;
    EXPECT_EQ(sandbox.ProcessId(), 0);
    EXPECT_EQ(sandbox.SiteRoot(), "");
    pid_t pid = 0;
    if (std::ifstream(m_program.string() + ".pid") >> pid) {
        EXPECT_EQ(::kill(pid, 0), -1) << "the failed sandbox is still running";
    }
    EXPECT_EQ(m_foreign.Targets(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
        Programs,
        DemoSandboxFailureTest,
        ::testing::Values(
                StartFailure{"Missing", nullptr, true, kGenerousLimit, "is not installed"},
                StartFailure{
                        "NotExecutable", "#!/bin/sh\n", false, kGenerousLimit, "cannot be run"},
                StartFailure{"UnknownInterpreter",
                             "#!/nonexistent/shell\n",
                             true,
                             kGenerousLimit,
                             "could not be run"},
                StartFailure{
                        "EndsAtOnce", "#!/bin/sh\nexit 3\n", true, kGenerousLimit, "exit status 3"},
                StartFailure{"KilledAtStart",
                             "#!/bin/sh\nkill -9 $$\n",
                             true,
                             kGenerousLimit,
                             "signal 9"},
                StartFailure{"NeverListens",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n",
                             true,
                             300ms,
                             "within 300 ms"},
                StartFailure{"NamesNoPort",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\necho ready\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "named no port"},
                StartFailure{"NamesAPortButDoesNotListen",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\necho 1\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "does not listen on the port it named (1)"},
                StartFailure{
                        "NamesThePortOfAServerItDidNotStart",
                        "#!/bin/sh\necho $$ > \"$0.pid\"\necho @FOREIGN_PORT@\nexec sleep 60\n",
                        true,
                        kGenerousLimit,
                        "does not listen on the port it named"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora
