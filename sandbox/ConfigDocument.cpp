/*
 * Builds the configuration document the sandbox serves. Full documents are a template's text with
 * its placeholders replaced by XML-escaped values. Partial documents parse the template only for
 * its root and section names and build a fresh tree: api with the key, secret and optional
 * publisher id, then each other section reduced to name/http pointing at the gateway. The
 * overloads without a template use the built-in ConfigTemplate.
 */
#include "sandbox/ConfigDocument.h"

#include "clients/XmlDocument.h"
#include "sandbox/XmlAnswer.h"

namespace velmora {

namespace {

void ReplaceAll(std::string &text, std::string_view placeholder, const std::string &value)
{
    // The search resumes past the inserted value, so a value containing the placeholder is not
    // replaced again and the loop ends: replacing "@A@" with "x@A@" at 0 resumes at 4.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

std::string FullConfigDocument(const ConfigValues &values)
{
    return FillConfigPlaceholders(ConfigTemplate(), values);
}

std::string FullConfigDocument(std::string_view templateText,
                               const ConfigValues &values,
                               const AffiliateValues &affiliate)
{
    return FillConfigPlaceholders(templateText, values, affiliate);
}

std::string PartialConfigDocument(const ConfigValues &values)
{
    // Empty AffiliateValues, so api gets no pid leaf.
    return PartialConfigDocument(ConfigTemplate(), values, {});
}

std::string PartialConfigDocument(std::string_view templateText,
                                  const ConfigValues &values,
                                  const AffiliateValues &affiliate)
{
    XmlDocument full;
    full.LoadFromText(templateText);
    const XmlNode templateRoot = full.DocumentElement();
    // Only the template root's name is kept; everything below it is rebuilt, not copied.
    XmlElement root = XmlElement::Leaf(templateRoot.Name(), {});
    XmlElement &api = root.Add(XmlElement::Leaf("api", {}));
    api.AddLeaf("app_key", values.appKey);
    api.AddLeaf("app_sec", values.appSecret);
    if (!affiliate.publisherId.empty()) {
        api.AddLeaf("pid", affiliate.publisherId);
    }
    // Every section other than api, in template order, gets name/http set to the gateway URL; its
    // other elements are dropped.
    for (std::size_t i = 0; i < templateRoot.ChildCount(); ++i) {
        const std::string section = templateRoot.Child(i).Name();
        if (section != "api") {
            root.Add(XmlElement::Leaf(section, {}))
                    .Add(XmlElement::Leaf("name", {}))
                    .AddLeaf("http", values.gatewayUrl);
        }
    }
    // The XML declaration and the trailing newline are added around the serialized tree by hand.
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + SerializeElement(root) + "\n";
}

std::string FillConfigPlaceholders(std::string_view document, const ConfigValues &values)
{
    std::string text(document);
    // Only the inserted values are escaped; the template's own text is left as written.
    ReplaceAll(text, "@GATEWAY_URL@", EscapeXml(values.gatewayUrl));
    ReplaceAll(text, "@APP_KEY@", EscapeXml(values.appKey));
    ReplaceAll(text, "@APP_SECRET@", EscapeXml(values.appSecret));
    return text;
}

std::string FillConfigPlaceholders(std::string_view document,
                                   const ConfigValues &values,
                                   const AffiliateValues &affiliate)
{
    // The three shared placeholders are filled first, then the two affiliate ones.
    std::string text = FillConfigPlaceholders(document, values);
    ReplaceAll(text, "@PID@", EscapeXml(affiliate.publisherId));
    ReplaceAll(text, "@SEARCH_PAGE@", EscapeXml(affiliate.searchPage));
    return text;
}

} // namespace velmora
