/*
 * Puts a gate server in front of a sandbox. The sandbox's configuration document sends clients to
 * the gate's gateway path. The gate passes every other method straight on, but records each
 * request for the held method and passes it on only when the gate lets it through. The recorded
 * requests and the count of answered ones live in a shared State behind a mutex, which the route
 * handler writes and the test reads.
 */
#include "tests/faults/GatedSandbox.h"

#include "tests/faults/FaultDialects.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace velmora {

namespace {

constexpr const char *kGatewayPath = "/router/rest";

void ReplaceAll(std::string &text, const std::string &what, const std::string &with)
{
    // The search resumes after the inserted text, so a replacement that itself contains the marker
    // is not replaced again.
    for (auto at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Sends the request on to the sandbox's gateway and answers with what that answered, byte for byte.
void PassOn(const httplib::Request &request, httplib::Response &response, int sandboxPort)
{
    httplib::Client sandbox("127.0.0.1", sandboxPort);
    // Only the query parameters are carried over; the request's own headers are not sent on.
    const httplib::Result answer = sandbox.Get(kGatewayPath, request.params, httplib::Headers{});
    if (!answer) {
        // When the sandbox gives no answer at all, the client gets a 502.
        response.status = 502;
        return;
    }
    response.status = answer->status;
    const std::string contentType = answer->get_header_value("Content-Type");
    if (answer->body.empty()) {
        response.set_content(std::string(), contentType.c_str());
        return;
    }
    // A provider of a known length: the library compresses the other answers when the client
    // offers a coding, which takes longer than the answer's whole way here.
    const auto body = std::make_shared<const std::string>(answer->body);
    response.set_content_provider(
            body->size(),
            contentType,
            [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
}

} // namespace

struct GatedSandbox::State
{
    std::string heldMethod;
    int sandboxPort = 0; // set before any request can come
    mutable std::mutex mutex;
    std::vector<std::map<std::string, std::string>> held;
    std::size_t answered = 0;
};

GatedSandbox::GatedSandbox(const DialectRow &row, const std::string &heldMethod)
    : m_state(std::make_shared<State>())
{
    m_state->heldMethod = heldMethod;
    // The dialect's template is copied and its gateway marker is replaced with the gate's address.
    // The program under test then sends every gateway call to the gate rather than to the sandbox.
    std::string document(FaultDialectOf(row).configTemplate);
    ReplaceAll(document, "@GATEWAY_URL@", m_gate.BaseUrl() + kGatewayPath);
    m_document = std::make_unique<TemporaryFile>(document);
    SandboxOptions options;
    options.dialect = row.dialect;
    options.configDocumentFile = m_document->Path();
    options.logRequests = false;
    m_sandbox = std::make_unique<SandboxServer>(options);
    m_state->sandboxPort = m_sandbox->Port();

    m_gate.CloseGate();
    m_gate.Route(kGatewayPath,
                 [&gate = m_gate, state = m_state](const httplib::Request &request,
                                                   httplib::Response &response) {
                     if (request.get_param_value("method") != state->heldMethod) {
                         PassOn(request, response, state->sandboxPort);
                         return;
                     }
                     {
                         const std::lock_guard lock(state->mutex);
                         // Recorded before the gate is asked, so HeldRequests lists a search even
                         // while it is still waiting.
                         state->held.emplace_back(request.params.begin(), request.params.end());
                     }
                     // Only a request the gate lets through is answered from the sandbox. It is
                     // counted after the answer is built, so HeldRequests().size() minus
                     // HeldAnswers() counts searches still unanswered.
                     if (gate.PassGate()) {
                         PassOn(request, response, state->sandboxPort);
                         const std::lock_guard lock(state->mutex);
                         ++state->answered;
                     }
                 });
}

GatedSandbox::~GatedSandbox() = default;

Deployment GatedSandbox::DeploymentHere() const
{
    Deployment deployment;
    deployment.siteRoot = m_sandbox->SiteRoot();
    deployment.configPath = m_sandbox->ConfigPath();
    deployment.affiliateNick = "velmorapub";
    deployment.chatGroup = "1";
    deployment.webAddress = m_sandbox->SiteRoot();
    deployment.rankImageBase = m_sandbox->RankImageBase();
    return deployment;
}

std::vector<std::map<std::string, std::string>> GatedSandbox::HeldRequests() const
{
    const std::lock_guard lock(m_state->mutex);
    // Returns a copy taken under the lock, so the caller can keep reading it while more requests
    // arrive.
    return m_state->held;
}

std::size_t GatedSandbox::HeldAnswers() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->answered;
}

} // namespace velmora
