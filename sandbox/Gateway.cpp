#include "sandbox/Gateway.h"

#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/TextEncoding.h"
#include "sandbox/XmlAnswer.h"

namespace velmora {

namespace {

// Bytes that are not UTF-8 whatever precedes them.
constexpr std::string_view kMalformedUtf8 = "\xC3\x28\xFF\xFE";

XmlElement ErrorElement(int code, const std::string &message)
{
    XmlElement error = XmlElement::Leaf("error_response", {});
    error.AddLeaf("code", std::to_string(code));
    error.AddLeaf("msg", message);
    return error;
}

GatewayReply XmlReply(const XmlElement &root, std::string outcome)
{
    GatewayReply reply;
    reply.body = SerializeAnswer(root);
    reply.outcome = std::move(outcome);
    return reply;
}

GatewayReply ErrorReply(int code, const std::string &message)
{
    return XmlReply(ErrorElement(code, message), "error " + std::to_string(code));
}

// An element holding child elements where the client expects the text of a field.
void PutChildInFirstField(XmlElement &root)
{
    if (XmlElement *leaf = FirstLeaf(root); leaf && leaf != &root) {
        leaf->children.push_back(XmlElement::Leaf("span", leaf->text));
        leaf->text.clear();
    }
}

void PutMalformedUtf8InFirstText(XmlElement &root)
{
    if (XmlElement *leaf = FirstLeaf(root)) {
        leaf->text.insert(leaf->text.size() / 2, kMalformedUtf8);
    }
}

void EncodeAsGbk(GatewayReply &reply)
{
    const std::string declaration = "encoding=\"utf-8\"";
    if (const auto at = reply.body.find(declaration); at != std::string::npos) {
        reply.body.replace(at, declaration.size(), "encoding=\"GBK\"");
    }
    reply.body = Utf8ToGbk(reply.body);
    reply.contentType = "text/xml;charset=GBK";
}

template <class Container>
bool Has(const Container &container, const std::string &method)
{
    return container.find(method) != container.end();
}

} // namespace

Gateway::Gateway(const Catalogue &catalogue, GatewayCredentials credentials)
    : m_catalogue(catalogue)
    , m_credentials(std::move(credentials))
{}

GatewayReply Gateway::Answer(const QueryParams &params,
                             const std::string &siteRoot,
                             const SandboxFaults &faults) const
{
    const std::string method = ParamValue(params, "method");
    GatewayReply reply;
    if (Has(faults.http500, method)) {
        reply.status = 500;
        reply.contentType = "text/html;charset=UTF-8";
        reply.body = "<html><body><h1>500 Internal Server Error</h1></body></html>";
        reply.outcome = "fault http500";
        return reply;
    }
    if (Has(faults.notXml, method)) {
        reply.contentType = "text/plain;charset=UTF-8";
        reply.body = "Service busy, please try again later. {\"not\": \"xml\"} <unclosed";
        reply.outcome = "fault not-xml";
        return reply;
    }
    if (const auto error = faults.errorAnswer.find(method); error != faults.errorAnswer.end()) {
        reply = ErrorReply(error->second, std::string(GatewayCodeMessage(error->second)));
        reply.outcome = "fault " + reply.outcome;
    } else {
        reply = Regular(params, method, siteRoot, faults);
    }
    if (Has(faults.gbkAnswer, method)) {
        EncodeAsGbk(reply);
    }
    const auto size = faults.answerSize.find(method);
    const bool truncated = Has(faults.truncatedBody, method);
    if (size != faults.answerSize.end() || truncated) {
        reply.streamed = true;
        reply.length = size != faults.answerSize.end() ? size->second : reply.body.size();
        reply.cutAt = truncated ? reply.length / 2 : reply.length;
        reply.outcome += truncated ? " (truncated)" : " (sized)";
    }
    return reply;
}

GatewayReply Gateway::Regular(const QueryParams &params,
                              const std::string &method,
                              const std::string &siteRoot,
                              const SandboxFaults &faults) const
{
    try {
        CheckRequest(params, m_credentials, [](std::string_view name) {
            return FindGatewayMethod(name) != nullptr;
        });
        const GatewayMethod *gatewayMethod = FindGatewayMethod(method);
        const AnswerRequest request{
                m_catalogue, params, siteRoot, Has(faults.overflowRows, method)};
        XmlElement root = gatewayMethod->answer(request);
        root.name = gatewayMethod->responseElement;
        if (Has(faults.childInField, method)) {
            PutChildInFirstField(root);
        }
        if (Has(faults.malformedUtf8, method)) {
            PutMalformedUtf8InFirstText(root);
        }
        return XmlReply(root, "ok");
    } catch (const GatewayError &error) {
        return ErrorReply(error.Code(), error.Message());
    }
}

} // namespace velmora
