#include "app/DemoDeployment.h"
#include "app/DemoSandbox.h"
#include "app/FileDescriptor.h"
#include "clients/ExtraAuthority.h"
#include "clients/HttpClient.h"
#include "controller/Form1.h"
#include "harness/FakeWindowView.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// Whether the site root answers a client that trusts the authorities of `caFile` besides the
// system's.
bool Serves(const std::string &siteRoot, const std::string &caFile)
{
    try {
        HttpClient client;
        client.SetCaFile(caFile);
        client.Get(siteRoot);
        return true;
    } catch (const HttpError &) {
        return false;
    }
}

// The folder that holds a started sandbox's authority.
fs::path FolderOf(const DemoSandbox &sandbox)
{
    return fs::path(sandbox.CaFile()).parent_path();
}

// The certificates a server on 127.0.0.1 sends in its TLS handshake, its own first, DER-encoded
// and taken unchecked: what the browser engine hands the results page when its trust refuses
// them.
std::vector<std::string> ServedChain(int port)
{
    std::vector<std::string> chain;
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
            SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    const std::unique_ptr<BIO, decltype(&BIO_free_all)> connection(
            context ? BIO_new_ssl_connect(context.get()) : nullptr, &BIO_free_all);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (!connection || BIO_set_conn_hostname(connection.get(), address.c_str()) != 1
        || BIO_do_handshake(connection.get()) != 1) {
        return chain;
    }
    SSL *tls = nullptr;
    BIO_get_ssl(connection.get(), &tls);
    STACK_OF(X509) *sent = tls ? SSL_get_peer_cert_chain(tls) : nullptr;
    for (int i = 0; sent && i < sk_X509_num(sent); ++i) {
        unsigned char *der = nullptr;
        const int length = i2d_X509(sk_X509_value(sent, i), &der);
        if (length > 0) {
            chain.emplace_back(reinterpret_cast<const char *>(der),
                               static_cast<std::size_t>(length));
        }
        OPENSSL_free(der);
    }
    return chain;
}

// The base64 SHA-256 of a DER certificate's public key (its SubjectPublicKeyInfo), as the
// browser engine's list of keys to take names it.
std::string KeyHashOf(const std::string &der)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.data());
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
            d2i_X509(nullptr, &bytes, static_cast<long>(der.size())), &X509_free);
    unsigned char *key = nullptr;
    const int length =
            certificate ? i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &key) : -1;
    if (length <= 0) {
        return {};
    }
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(key, static_cast<std::size_t>(length), digest.data());
    OPENSSL_free(key);
    std::array<char, 64> text{};
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), digest.data(), digest.size());
    return text.data();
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
// the main thread, as far as its first results page. It trusts its sandbox's authority, or the
// one of `caFileInstead` when one is given.
class DemoWindow
{
public:
    explicit DemoWindow(const Deployment &compiled, const std::string &caFileInstead = {})
        : m_sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit)
    {
        m_started = m_sandbox.Start();
        if (m_started.empty()) {
            m_deployment =
                    DemoDeployment(compiled,
                                   m_sandbox.SiteRoot(),
                                   caFileInstead.empty() ? m_sandbox.CaFile() : caFileInstead);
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
    std::string caFile;
    fs::path folder;
    {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
        EXPECT_EQ(sandbox.SiteRoot(), "");
        EXPECT_EQ(sandbox.CaFile(), "");
        EXPECT_EQ(sandbox.ServedKeyHash(), "");
        ASSERT_EQ(sandbox.Start(), "");
        pid = sandbox.ProcessId();
        ASSERT_GT(pid, 0);
        siteRoot = sandbox.SiteRoot();
        caFile = sandbox.CaFile();
        folder = FolderOf(sandbox);
        ASSERT_TRUE(siteRoot.starts_with("https://127.0.0.1:")) << siteRoot;
        EXPECT_TRUE(Serves(siteRoot, caFile));
        EXPECT_FALSE(Serves(siteRoot, "")) << "trusted without the run's authority";
        // The key the browser engine is told to take is the one of the certificate served.
        const std::vector<std::string> served = ServedChain(PortOf(siteRoot));
        ASSERT_FALSE(served.empty());
        EXPECT_EQ(sandbox.ServedKeyHash(), KeyHashOf(served.front()));
        // A terminal's Ctrl+C reaches the program alone, which then stops the sandbox itself.
        EXPECT_NE(::getpgid(pid), ::getpgrp());
        EXPECT_EQ(sandbox.Start(), "") << "a second start while it runs";
        EXPECT_EQ(sandbox.ProcessId(), pid);
        EXPECT_EQ(sandbox.SiteRoot(), siteRoot);
        EXPECT_EQ(sandbox.CaFile(), caFile);

        // The run's folder is this user's alone, fresh in the temporary folder.
        EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(folder.filename().string().starts_with("velmora-demo-")) << folder;
        struct stat status = {};
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
    // Going waits for the sandbox's end, so nothing is left serving, and its folder is gone.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_FALSE(Serves(siteRoot, caFile));
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

struct EndCase
{
    const char *name;
    int signal; // sent to the sandbox from outside before the program stops it; 0 for none
};

class DemoSandboxEndTest : public ::testing::TestWithParam<EndCase>
{};

// However the sandbox ends, the program's stop reaps it and removes its folder: after a crash of
// the sandbox too, when the program learns of its end (main stops it then).
TEST_P(DemoSandboxEndTest, ItsFolderGoesWithIt)
{
    DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
    ASSERT_EQ(sandbox.Start(), "");
    const fs::path folder = FolderOf(sandbox);
    ASSERT_TRUE(fs::exists(sandbox.CaFile()));
    if (GetParam().signal != 0) {
        ASSERT_EQ(::kill(sandbox.ProcessId(), GetParam().signal), 0);
        ASSERT_TRUE(EndsWithin(sandbox.ProcessId(), kGenerousLimit));
    }
    sandbox.Stop();
    EXPECT_EQ(sandbox.ProcessId(), 0);
    EXPECT_EQ(sandbox.SiteRoot(), "");
    EXPECT_EQ(sandbox.CaFile(), "");
    EXPECT_EQ(sandbox.ServedKeyHash(), "");
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

INSTANTIATE_TEST_SUITE_P(Ends,
                         DemoSandboxEndTest,
                         ::testing::Values(EndCase{"StoppedByTheProgram", 0},
                                           EndCase{"Killed", SIGKILL},
                                           EndCase{"StoppedByAnotherProcess", SIGTERM}),
                         CaseNames::ByName());

// Another user's server on the port of the deployment values, answering as a sandbox would: the
// demo's window must show, fetch and open nothing of it.
TEST(DemoSandboxTest, TheWindowNeverReachesAListenerOnTheCompiledPort)
{
    LoopbackServer foreign;
    foreign.SetBody("<html>log in here</html>");
    const std::string foreignRoot = foreign.BaseUrl() + "/";
    ASSERT_TRUE(Serves(foreignRoot, ""));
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
    EXPECT_NE(first->Sandbox().CaFile(), second.Sandbox().CaFile());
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

// Every run has an authority of its own, and a demo's window trusts its own run's alone: with
// another run's, neither its clients nor its browser take its sandbox's certificate.
TEST(DemoSandboxTest, ADemoWindowNeverTrustsAnotherRunsAuthority)
{
    DemoSandbox otherRun(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
    ASSERT_EQ(otherRun.Start(), "");
    DemoWindow demo(CompiledFor(ClosedSiteRoot()), otherRun.CaFile());
    ASSERT_EQ(demo.StartFailure(), "");
    ASSERT_TRUE(demo.WaitIdle());
    ASSERT_EQ(demo.view.warnings.size(), 1u);
    EXPECT_EQ(demo.view.warnings[0].text, "没有找到相关商品");
    EXPECT_FALSE(ShowsItems(demo.view));

    const std::vector<std::string> served = ServedChain(PortOf(demo.Sandbox().SiteRoot()));
    ASSERT_FALSE(served.empty());
    const ExtraAuthority own(demo.Sandbox().CaFile());
    const ExtraAuthority others(otherRun.CaFile());
    EXPECT_TRUE(own.Issued(served, "127.0.0.1")) << "the browser's check of its own sandbox";
    EXPECT_FALSE(own.Issued(served, "127.0.0.2"));
    EXPECT_FALSE(others.Issued(served, "127.0.0.1"));
    EXPECT_FALSE(own.Issued(ServedChain(PortOf(otherRun.SiteRoot())), "127.0.0.1"));
    // Nor does the browser engine's key of one run name the other's.
    EXPECT_NE(demo.Sandbox().ServedKeyHash(), otherRun.ServedKeyHash());
}

// What the shopper gives the program goes to the sandbox, but cannot choose its port, nor where
// its authority is written.
TEST(DemoSandboxTest, ArgumentsReachTheSandboxButNotItsPortNorItsAuthority)
{
    LoopbackServer foreign;
    const std::string foreignPort = std::to_string(PortOf(foreign.BaseUrl()));
    const fs::path decoy =
            fs::path(::testing::TempDir()) / ("decoy-ca-" + std::to_string(::getpid()) + ".pem");
    DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE,
                        {"--port", foreignPort, "--ca-file", decoy.string(), "--app-key", "4242"},
                        kGenerousLimit);
    const std::string failure = sandbox.Start();
    const bool decoyWritten = fs::remove(decoy);
    ASSERT_EQ(failure, "");
    EXPECT_FALSE(decoyWritten) << "the authority was written where the shopper said";
    EXPECT_NE(PortOf(sandbox.SiteRoot()), PortOf(foreign.BaseUrl()));
    EXPECT_TRUE(FolderOf(sandbox).filename().string().starts_with("velmora-demo-"));
    const Deployment used =
            DemoDeployment(CompiledFor(ClosedSiteRoot()), sandbox.SiteRoot(), sandbox.CaFile());
    HttpClient client;
    client.SetCaFile(used.caFile);
    const std::string document = client.Get(used.siteRoot + used.configPath);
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
            {"the sandbox's authority in place of the environment's",
             [](Deployment &d) { d.caFile = "/etc/ssl/publisher-ca.pem"; },
             none},
    };
    const std::string sandboxCaFile = "/tmp/velmora-demo-Ab12Cd/ca.pem";
    for (const AddressCase &c : cases) {
        Deployment compiled = CompiledFor("http://127.0.0.1:18964/");
        compiled.readTimeout = std::chrono::seconds(3);
        c.compiled(compiled);
        Deployment expected = CompiledFor("https://127.0.0.1:40000/");
        expected.readTimeout = std::chrono::seconds(3);
        expected.caFile = sandboxCaFile;
        c.expected(expected);
        const Deployment used = DemoDeployment(compiled, "https://127.0.0.1:40000/", sandboxCaFile);
        EXPECT_EQ(used.siteRoot, expected.siteRoot) << c.name;
        EXPECT_EQ(used.configPath, expected.configPath) << c.name;
        EXPECT_EQ(used.affiliateNick, expected.affiliateNick) << c.name;
        EXPECT_EQ(used.chatGroup, expected.chatGroup) << c.name;
        EXPECT_EQ(used.webAddress, expected.webAddress) << c.name;
        EXPECT_EQ(used.rankImageBase, expected.rankImageBase) << c.name;
        EXPECT_EQ(used.gatewayUrl, expected.gatewayUrl) << c.name;
        EXPECT_EQ(used.readTimeout, expected.readTimeout) << c.name;
        EXPECT_EQ(used.caFile, expected.caFile) << c.name;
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
        std::array<char, 1024> caFile{};
    };

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, kGenerousLimit);
        Started started;
        if (sandbox.Start().empty() && sandbox.CaFile().size() < started.caFile.size()) {
            started.pid = sandbox.ProcessId();
            started.port = PortOf(sandbox.SiteRoot());
            std::strcpy(started.caFile.data(), sandbox.CaFile().c_str());
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &started, sizeof started);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    Started started;
    ASSERT_EQ(::read(report[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    ::close(report[0]);
    const pid_t sandbox = started.pid;
    const std::string siteRoot = "https://127.0.0.1:" + std::to_string(started.port) + "/";
    const std::string caFile = started.caFile.data();
    ASSERT_GT(sandbox, 0);
    ASSERT_TRUE(Serves(siteRoot, caFile));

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
    EXPECT_FALSE(Serves(siteRoot, caFile));
    // With the program gone at once, nobody is left to remove the run's folder.
    fs::remove_all(fs::path(caFile).parent_path());
}

// A stand-in for the sandbox program: a script, or nothing at all. A script that may keep running
// records its process id in "<program>.pid"; "@FOREIGN_PORT@" in it stands for the port of a
// server that the script did not start, "@OTHER_RUN_PORT@" for the port of the sandbox of another
// run, "@SANDBOX@" for the sandbox program, and "@WRITE_AUTHORITY@" for lines that write an
// authority of its own where the sandbox is told to write its own.
struct StartFailure
{
    const char *name;
    const char *script; // nullptr: no program at the path
    bool executable;
    std::chrono::milliseconds limit;
    const char *reason; // part of the message shown to the shopper
};

// The launcher makes its run's folder in a temporary folder of the test's own ($TMPDIR), so that
// what it leaves there shows.
class DemoSandboxFailureTest : public ::testing::TestWithParam<StartFailure>
{
protected:
    void SetUp() override
    {
        // Before this case's temporary folder is set, which the other run's folder is not in.
        if (GetParam().script != nullptr
            && std::string_view(GetParam().script).find("@OTHER_RUN_PORT@") != std::string::npos) {
            m_otherRun.emplace(
                    VELMORA_SANDBOX_EXECUTABLE, std::vector<std::string>{}, kGenerousLimit);
            ASSERT_EQ(m_otherRun->Start(), "");
        }
        m_folder = fs::path(::testing::TempDir()) / ("demo-sandbox-" + std::to_string(::getpid()));
        m_temporary = m_folder / "tmp";
        fs::create_directories(m_temporary);
        if (const char *given = std::getenv("TMPDIR")) {
            m_givenTemporary = given;
        }
        ::setenv("TMPDIR", m_temporary.c_str(), 1);
        m_program = m_folder / "velmora-sandbox";
        if (GetParam().script != nullptr) {
            std::string script = GetParam().script;
            Fill(script, "@FOREIGN_PORT@", std::to_string(PortOf(m_foreign.BaseUrl())));
            Fill(script, "@SANDBOX@", VELMORA_SANDBOX_EXECUTABLE);
            Fill(script, "@WRITE_AUTHORITY@", kWriteAuthority);
            if (m_otherRun) {
                Fill(script, "@OTHER_RUN_PORT@", std::to_string(PortOf(m_otherRun->SiteRoot())));
            }
            std::ofstream(m_program) << script;
            ::chmod(m_program.c_str(), GetParam().executable ? 0755 : 0644);
        }
    }

    void TearDown() override
    {
        if (m_givenTemporary) {
            ::setenv("TMPDIR", m_givenTemporary->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::remove_all(m_folder);
    }

    static void Fill(std::string &script, const std::string &placeholder, const std::string &value)
    {
        if (const auto at = script.find(placeholder); at != std::string::npos) {
            script.replace(at, placeholder.size(), value);
        }
    }

    // A certificate authority for 127.0.0.1 with keys of its own, in the file that follows
    // --ca-file.
    static constexpr const char *kWriteAuthority =
            "while [ \"$1\" != --ca-file ]; do shift; done\n"
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout /dev/null "
            "-out \"$2\" 2>/dev/null\n";

    LoopbackServer m_foreign;
    std::optional<DemoSandbox> m_otherRun;
    fs::path m_folder;
    fs::path m_temporary;
    std::optional<std::string> m_givenTemporary;
    fs::path m_program;
};

TEST_P(DemoSandboxFailureTest, SaysWhyAndLeavesNothingBehind)
{
    DemoSandbox sandbox(m_program, {}, GetParam().limit);
    const std::string failure = sandbox.Start();
    EXPECT_NE(failure.find(GetParam().reason), std::string::npos) << failure;
    EXPECT_EQ(sandbox.ProcessId(), 0);
    EXPECT_EQ(sandbox.SiteRoot(), "");
    EXPECT_EQ(sandbox.CaFile(), "");
    pid_t pid = 0;
    if (std::ifstream(m_program.string() + ".pid") >> pid) {
        EXPECT_EQ(::kill(pid, 0), -1) << "the failed sandbox is still running";
    }
    EXPECT_EQ(m_foreign.Targets(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(m_temporary)) << "the run's folder is left";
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
                             "#!/bin/sh\necho $$ > \"$0.pid\"\n@WRITE_AUTHORITY@"
                             "echo 1\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "does not serve this run's certificate on the port it named (1)"},
                StartFailure{"NamesThePortOfAServerItDidNotStart",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\n@WRITE_AUTHORITY@"
                             "echo @FOREIGN_PORT@\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "does not serve this run's certificate on the port it named"},
                // A sandbox of another run serves https with a throw-away authority too, but not
                // with this run's.
                StartFailure{"NamesThePortOfAnotherRunsSandbox",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\n@WRITE_AUTHORITY@"
                             "echo @OTHER_RUN_PORT@\nexec sleep 60\n",
                             true,
                             kGenerousLimit,
                             "does not serve this run's certificate on the port it named"},
                // A sandbox that serves, but over plain http: nothing it answers would be
                // trusted.
                StartFailure{"WritesNoAuthority",
                             "#!/bin/sh\necho $$ > \"$0.pid\"\nexec @SANDBOX@ --port 0 --quiet\n",
                             true,
                             kGenerousLimit,
                             "wrote no certificate authority"}),
        CaseNames::ByName());

} // namespace

} // namespace velmora

// The launcher's processes and sockets are Qt's: they run as in the program, with an application
// object.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
