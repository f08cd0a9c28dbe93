/*
 * Turns the relay's private configuration XML into the copy published to clients. It parses
 * keeping every node kind, strips all comments and api/app_sec, and sets api/signing. Each enabled
 * section's name/http is pointed at the relay, and the serialized result is refused if the secret
 * still appears anywhere in it.
 */
#include "relay/PublicDocument.h"

#include "clients/ServiceClients.h"
#include "config/XMLData.h"

#include <pugixml.hpp>

#include <array>
#include <sstream>
#include <stdexcept>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 6> kSections{TaobaokeItemTraits::kSection,
                                                    TaobaoUsersTraits::kSection,
                                                    TaobaoCatsTraits::kSection,
                                                    TaobaoShopTraits::kSection,
                                                    TaobaokeShopTraits::kSection,
                                                    TaobaokeListurlTraits::kSection};

pugi::xml_node Child(pugi::xml_node parent, std::string_view name)
{
    const std::string text(name);
    pugi::xml_node child = parent.child(text.c_str());
    // Missing elements are appended, so a document without api gains one before signing is set.
    return child ? child : parent.append_child(text.c_str());
}

void SetText(pugi::xml_node element, std::string_view text)
{
    element.remove_children();
    // All content, text or elements, gives way to one text node.
    element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void RemoveComments(pugi::xml_node node)
{
    for (pugi::xml_node child = node.first_child(); child;) {
        // The next sibling is read before removal, since a removed node no longer links to its
        // siblings.
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_comment) {
            node.remove_child(child);
        } else {
            RemoveComments(child);
        }
        child = next;
    }
}

} // namespace

std::string MakePublicDocument(std::string_view privateDocument,
                               std::string_view secret,
                               std::string_view publicUrl)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
            privateDocument.data(), privateDocument.size(), pugi::parse_full, pugi::encoding_utf8);
    if (!parsed) {
        throw std::runtime_error(std::string("the private document is not well-formed XML: ")
                                 + parsed.description());
    }
    RemoveComments(document);
    pugi::xml_node root = document.document_element();
    pugi::xml_node api = Child(root, "api");
    // Only the first app_sec child goes; any other copy of the secret is caught by the search
    // after saving.
    api.remove_child("app_sec");
    SetText(Child(api, "signing"), kRelaySigning);

    std::string gateway(publicUrl);
    if (!gateway.ends_with('/')) {
        gateway += '/';
    }
    gateway += "router/rest";
    for (const std::string_view section : kSections) {
        pugi::xml_node element = root.child(std::string(section).c_str());
        // A section switched off sends nothing, and keeps no address.
        const std::string_view enabled = element.child("extra").child_value("enabled");
        if (element && enabled != "no") {
            SetText(Child(Child(element, "name"), "http"), gateway);
        }
    }

    std::ostringstream text;
    document.save(text, "  ", pugi::format_raw, pugi::encoding_utf8);
    std::string published = text.str();
    // An empty secret is not searched, since find would match it at position 0.
    if (!secret.empty() && published.find(secret) != std::string::npos) {
        throw std::runtime_error("the application secret appears in the private document outside "
                                 "api/app_sec: it would be published; remove it from there");
    }
    return published;
}

} // namespace velmora
