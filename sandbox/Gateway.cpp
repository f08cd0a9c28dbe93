/*
 * Turns one gateway request into a reply. Answer first handles the faults that replace the whole
 * answer (HTTP 500, a non-XML body, a forced error). Otherwise Regular checks the request, runs
 * the dialect's method to build an XmlElement tree, adds request_id for today's dialect and lets
 * per-method faults alter the tree before Serialized writes it as XML or JSON. Answer then may
 * re-encode XML as GBK and mark the body for sized or truncated streaming. Faults arrive with each
 * call; the gateway itself holds only the catalogue, credentials and dialect.
 */
#include "sandbox/Gateway.h"

#include "common/Md5.h"
#include "sandbox/GatewayMethods.h"
#include "sandbox/JsonAnswer.h"
#include "sandbox/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iterator>
#include <vector>

namespace velmora {

namespace {

// Bytes that are not UTF-8 whatever precedes them.
constexpr std::string_view kMalformedUtf8 = "\xC3\x28\xFF\xFE";
// Set only for JSON replies; XML replies keep GatewayReply's default content type.
constexpr std::string_view kJsonContentType = "application/json;charset=UTF-8";

// An element holding child elements where the client expects the text of a field.
void PutChildInFirstField(XmlElement &root)
{
    // The root itself is never changed, so an answer without any field is left as it is. Otherwise
    // the leaf's text moves into a span child and the leaf's own text is emptied.
    if (XmlElement *leaf = FirstLeaf(root); leaf && leaf != &root) {
        leaf->children.push_back(XmlElement::Leaf("span", leaf->text));
        leaf->text.clear();
    }
}

void PutMalformedUtf8InFirstText(XmlElement &root)
{
    if (XmlElement *leaf = FirstLeaf(root)) {
        // Inserted at the middle byte of the text, which can split a multi-byte character; empty
        // text gets the bytes at 0.
        leaf->text.insert(leaf->text.size() / 2, kMalformedUtf8);
    }
}

// The fields that the huge-fields fault fills, as both dialects name them.
constexpr std::string_view kHugeFieldNames[] = {
        "title", "nick", "item_location", "provcity", "city", "state"};

// Depth first, only childless elements with a listed name are collected.
void CollectHugeFields(XmlElement &element, std::vector<XmlElement *> &fields)
{
    if (element.children.empty()) {
        if (std::ranges::find(kHugeFieldNames, element.name) != std::end(kHugeFieldNames)) {
            fields.push_back(&element);
        }
        return;
    }
    for (XmlElement &child : element.children) {
        CollectHugeFields(child, fields);
    }
}

// Shares kHugeFieldsQuotes among the answer's titles, nicks and locations, as evenly as they go.
void FillHugeFields(XmlElement &root)
{
    std::vector<XmlElement *> fields;
    CollectHugeFields(root, fields);
    // The division spreads the remainder over the first fields: 10 quotes over 3 fields give 4, 3
    // and 3. With no such field the loop does not run, so there is no division by zero.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t share =
                kHugeFieldsQuotes / fields.size() + (i < kHugeFieldsQuotes % fields.size() ? 1 : 0);
        fields[i]->text.assign(share, '"');
        fields[i]->cdata = true;
    }
}

// The fields that carry an item's link, as both dialects name them.
constexpr std::string_view kItemLinkNames[] = {"click_url", "url"};

// The first list of the answer, depth first: the rows.
XmlElement *FirstList(XmlElement &element)
{
    if (element.IsList()) {
        return &element;
    }
    for (XmlElement &child : element.children) {
        if (XmlElement *list = FirstList(child)) {
            return list;
        }
    }
    return nullptr;
}

void FillItemLinks(XmlElement &element, const std::string &link)
{
    if (element.children.empty()) {
        if (std::ranges::find(kItemLinkNames, element.name) != std::end(kItemLinkNames)) {
            element.text = link;
            element.cdata = true;
        }
        return;
    }
    for (XmlElement &child : element.children) {
        FillItemLinks(child, link);
    }
}

void MakeItemLinksLong(XmlElement &root)
{
    // An answer without a list is left unchanged.
    XmlElement *rows = FirstList(root);
    if (!rows) {
        return;
    }
    // Rows beyond kLongLinksItems are removed before the links are filled.
    if (rows->children.size() > kLongLinksItems) {
        rows->children.erase(rows->children.begin() + kLongLinksItems, rows->children.end());
    }
    std::string link = "https://s.click.example/t?e=";
    // The prefix is padded with apostrophes up to kLongLinkCharacters; the same link is put in
    // every link field of the kept rows.
    link.resize(kLongLinkCharacters, '\'');
    for (XmlElement &row : rows->children) {
        FillItemLinks(row, link);
    }
}

void EncodeAsGbk(GatewayReply &reply)
{
    const std::string declaration = "encoding=\"utf-8\"";
    // The declaration is rewritten before conversion, and only its first exact lowercase
    // occurrence.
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

// Today's answers name the request they answer; the sandbox derives the name from the request's
// signature, so that the same request always carries the same one.
std::string RequestId(const QueryParams &params)
{
    // The first 13 hex characters of the MD5 of sign, "|" and timestamp, lowercased; a request
    // missing both still gets an id, from the hash of "|".
    std::string id = Md5Hex(ParamValue(params, "sign") + "|" + ParamValue(params, "timestamp"));
    id.resize(13);
    std::ranges::transform(id, id.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return id;
}

} // namespace

Gateway::Gateway(const Catalogue &catalogue, GatewayCredentials credentials, Dialect dialect)
    : m_catalogue(catalogue)
    , m_credentials(std::move(credentials))
    , m_dialect(dialect)
{}

GatewayReply Gateway::Answer(const QueryParams &params,
                             const QueryParams &sentPairs,
                             const std::string &siteRoot,
                             const SandboxFaults &faults) const
{
    const std::string method = ParamValue(params, "method");
    // JSON only in today's dialect; in 2010 format=json is ignored and the answer is XML.
    const bool json = m_dialect == Dialect::Today && ParamValue(params, "format") == "json";
    GatewayReply reply;
    // HTTP 500 and the non-XML body return at once, so no other fault, not even truncate or
    // answer-size, applies to them.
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
    // A forced error skips Regular entirely, including the request check; its outcome reads "fault
    // error CODE".
    if (const auto error = faults.errorAnswer.find(method); error != faults.errorAnswer.end()) {
        reply = Error(GatewayError(error->second), params, json);
        reply.outcome = "fault " + reply.outcome;
    } else {
        reply = Regular(params, sentPairs, method, siteRoot, faults, json);
    }
    // GBK applies to XML answers only; a JSON reply keeps UTF-8.
    if (Has(faults.gbkAnswer, method) && !json) {
        EncodeAsGbk(reply);
    }
    const auto size = faults.answerSize.find(method);
    const bool truncated = Has(faults.truncatedBody, method);
    // length is the requested size or the body's size, and truncation cuts at half of it:
    // --answer-size M=1000 with --truncate M gives length 1000 and cutAt 500.
    if (size != faults.answerSize.end() || truncated) {
        reply.streamed = true;
        reply.length = size != faults.answerSize.end() ? size->second : reply.body.size();
        reply.cutAt = truncated ? reply.length / 2 : reply.length;
        reply.outcome += truncated ? " (truncated)" : " (sized)";
    }
    return reply;
}

GatewayReply Gateway::Regular(const QueryParams &params,
                              const QueryParams &sentPairs,
                              const std::string &method,
                              const std::string &siteRoot,
                              const SandboxFaults &faults,
                              bool json) const
{
    try {
        // CheckRequest is given the credentials, this dialect's method lookup and the dialect's
        // rules; a failure throws GatewayError, caught below.
        CheckRequest(
                params,
                sentPairs,
                m_credentials,
                [this](std::string_view name) {
                    return FindGatewayMethod(name, m_dialect) != nullptr;
                },
                Rules());
        // Dereferenced below without a null test; the check above uses the same lookup for its
        // test of known methods.
        const GatewayMethod *gatewayMethod = FindGatewayMethod(method, m_dialect);
        // A JSON-only method asked for XML is refused as invalid arguments, with the sub code
        // isv.invalid-parameter.
        if (gatewayMethod->formats == AnswerFormats::Json && !json) {
            throw GatewayError::Worded(
                    GatewayCode::kInvalidArguments,
                    std::string(GatewayCodeMessage(GatewayCode::kInvalidArguments)) + ":format",
                    "isv.invalid-parameter",
                    "format只支持json");
        }
        // Today's links point at the site without its scheme over https, as the marketplace's do.
        const bool schemeless = m_dialect == Dialect::Today && siteRoot.starts_with("https:");
        const AnswerRequest request{m_catalogue,
                                    params,
                                    siteRoot,
                                    Has(faults.overflowRows, method),
                                    schemeless ? siteRoot.substr(6) : siteRoot};
        XmlElement root = gatewayMethod->answer(request);
        // The method's response element names the root, whatever name the answer gave it.
        root.name = gatewayMethod->responseElement;
        if (m_dialect == Dialect::Today) {
            root.AddLeaf("request_id", RequestId(params));
        }
        // Faults apply in this order, each seeing the changes made by the earlier ones.
        if (Has(faults.childInField, method)) {
            PutChildInFirstField(root);
        }
        if (Has(faults.malformedUtf8, method)) {
            PutMalformedUtf8InFirstText(root);
        }
        if (Has(faults.hugeFields, method)) {
            FillHugeFields(root);
        }
        if (Has(faults.longLinks, method)) {
            MakeItemLinksLong(root);
        }
        return Serialized(root, json, "ok");
    } catch (const GatewayError &error) {
        return Error(error, params, json);
    }
}

GatewayReply Gateway::Error(const GatewayError &error, const QueryParams &params, bool json) const
{
    XmlElement root = XmlElement::Leaf("error_response", {});
    root.AddNumber("code", error.Code());
    root.AddLeaf("msg", error.Message());
    // sub_code and sub_msg are added only when the error has a sub code.
    if (!error.SubCode().empty()) {
        root.AddLeaf("sub_code", error.SubCode());
        root.AddLeaf("sub_msg", error.SubMessage());
    }
    if (m_dialect == Dialect::Today) {
        root.AddLeaf("request_id", RequestId(params));
    }
    return Serialized(root, json, "error " + std::to_string(error.Code()));
}

GatewayReply Gateway::Serialized(const XmlElement &root, bool json, std::string outcome) const
{
    GatewayReply reply;
    if (json) {
        reply.contentType = kJsonContentType;
        reply.body = SerializeJsonAnswer(root);
    } else {
        reply.body = SerializeAnswer(root);
    }
    reply.outcome = std::move(outcome);
    return reply;
}

RequestRules Gateway::Rules() const
{
    if (m_dialect == Dialect::Today) {
        // Today's dialect checks with rules built from true and the current time; 2010 uses the
        // default rules.
        return {true, std::time(nullptr)};
    }
    return {};
}

} // namespace velmora
