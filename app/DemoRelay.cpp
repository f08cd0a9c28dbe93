/*
 * Starts the relay program as a ChildServer in front of the demo's sandbox. It fetches the
 * sandbox's private configuration document over https, trusting the sandbox's authority, and hands
 * it to the relay on standard input. It points the relay at the sandbox's gateway: the one the
 * deployment names, or the one below its site root. It takes the relay's port only once the
 * relay's own process is seen listening there.
 */
#include "app/DemoRelay.h"

#include "app/LoopbackListener.h"
#include "clients/HttpClient.h"

#include <system_error>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr const char *kRelayName = "velmora-relay";
// Where the sandbox's gateway answers below its site root, for a deployment that names none.
constexpr const char *kGatewayPath = "router/rest";

// The sandbox's private document, as the sandbox serves it.
std::string FetchDocument(const Deployment &onSandbox, std::string &document)
{
    // HttpClient reports a failure by throwing HttpError, which becomes a reason for the user;
    // `document` is assigned only when Get returns.
    try {
        HttpClient client;
        client.SetCaFile(onSandbox.caFile);
        client.SetReadTimeout(onSandbox.readTimeout);
        document = client.Get(onSandbox.siteRoot + onSandbox.configPath);
        return {};
    } catch (const HttpError &error) {
        return std::string("The relay could not be given the sandbox's configuration document: ")
                + error.what();
    }
}

} // namespace

// m_program is declared before m_server, so it copies the path before the path is moved into the
// ChildServer.
DemoRelay::DemoRelay(std::filesystem::path program, std::chrono::milliseconds startLimit)
    : m_program(program)
    , m_server("relay", std::move(program), startLimit)
{}

std::filesystem::path DemoRelay::BesideThisProgram()
{
    return ChildServer::BesideThisProgram(kRelayName);
}

std::string DemoRelay::SiteRoot() const
{
    return m_server.Port() == 0 ? std::string()
                                : "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/";
}

std::string DemoRelay::Start(const Deployment &onSandbox)
{
    std::error_code error;
    // Checked here, before anything is fetched, so that a missing relay names the package that
    // brings it rather than getting ChildServer's plainer reason.
    if (!std::filesystem::is_regular_file(m_program, error)) {
        return "The relay program " + m_program.string()
                + " is not installed; it comes in the velmora-relay package.";
    }
    std::string document;
    if (std::string failure = FetchDocument(onSandbox, document); !failure.empty()) {
        return failure;
    }
    const std::string gateway =
            onSandbox.gatewayUrl.empty() ? onSandbox.siteRoot + kGatewayPath : onSandbox.gatewayUrl;
    // No rate limit: the one client is this window, whose searches come as fast as a shopper
    // clicks.
    const std::vector<std::string> arguments{"--document",
                                             "-",
                                             "--port",
                                             "0",
                                             "--rate",
                                             "0",
                                             "--gateway",
                                             gateway,
                                             "--ca-file",
                                             onSandbox.caFile,
                                             "--document-path",
                                             onSandbox.configPath};
    const auto prove = [this](int port) {
        return ListensOnLoopback(m_server.ProcessId(), port)
                ? std::string()
                : "The relay started but does not listen on the port it named ("
                        + std::to_string(port) + ").";
    };
    return m_server.Start(arguments, prove, document);
}

} // namespace velmora
