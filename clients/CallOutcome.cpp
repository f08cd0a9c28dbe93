#include "clients/CallOutcome.h"

#include <exception>

namespace velmora {

namespace {

// The text of the error answer's child of that name, or empty when it is missing or unreadable.
std::string ErrorField(XmlNode errorResponse, std::string_view name)
{
    try {
        const auto child = errorResponse.FindChild(name);
        return child ? child->Text() : std::string();
    } catch (const XmlError &) {
        return {};
    }
}

void ReadErrorAnswer(XmlNode root, std::string_view checkElement, CallOutcome &outcome)
{
    if (root.Name() != "error_response") {
        outcome.status = CallStatus::CheckElementMissing;
        outcome.detail =
                "the answer <" + root.Name() + "> has no <" + std::string(checkElement) + ">";
        return;
    }
    outcome.status = CallStatus::GatewayError;
    outcome.code = ErrorField(root, "code");
    outcome.msg = ErrorField(root, "msg");
    outcome.sub_code = ErrorField(root, "sub_code");
    outcome.sub_msg = ErrorField(root, "sub_msg");
}

// Whether the answer opens with markup, after an optional byte order mark and whitespace. A
// gateway answers some refusals (an unknown format among them) in XML whatever format was asked
// for; such an answer is read as the XML it is, so that its error code reaches the caller.
bool OpensWithMarkup(std::string_view body)
{
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && body[first] == '<';
}

} // namespace

CallOutcome ReadServiceAnswer(XmlDocument &document,
                              std::string_view body,
                              AnswerFormat format,
                              std::string_view checkElement,
                              const std::function<void()> &parse) noexcept
{
    CallOutcome outcome;
    try {
        try {
            if (format == AnswerFormat::Json && !OpensWithMarkup(body)) {
                document.LoadFromJson(body);
            } else {
                document.LoadFromText(body);
            }
        } catch (const std::exception &error) {
            outcome.status = CallStatus::NotXml;
            outcome.detail = error.what();
            return outcome;
        }
        const XmlNode root = document.DocumentElement();
        if (!root.FindPath(checkElement)) {
            ReadErrorAnswer(root, checkElement, outcome);
            return outcome;
        }
        parse();
    } catch (const std::exception &error) {
        outcome.status = CallStatus::ParseFailed;
        outcome.detail = error.what();
    } catch (...) {
        outcome.status = CallStatus::ParseFailed;
    }
    return outcome;
}

} // namespace velmora
