/*
 * Builds the relay's view of a private configuration document: its application key and secret,
 * plus one RelayMethod per method the document's sections turn on. Each RelayMethod carries a
 * gateway address, a cache time and the parameter names it accepts. The constructor reads the keys
 * first and refuses a document that names the relay as its signer or lacks either key. It then
 * runs AddSection for six fixed section kinds in order, merging sections that call the same
 * method. Find looks methods up by name in that list.
 */
#include "relay/RelayPolicy.h"

#include "clients/ServiceClients.h"
#include "clients/XmlDocument.h"
#include "config/RequestVocabulary.h"
#include "config/XMLData.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <tuple>

namespace velmora {

namespace {

constexpr std::chrono::seconds kMinute{60};
constexpr std::chrono::seconds kHour{3600};
constexpr std::chrono::seconds kDay{86400};

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The section's extra/cache_seconds, or the default for the section.
std::chrono::seconds CacheTime(const XmlDocument &document, std::string_view section)
{
    const auto sectionElement = document.DocumentElement().FindChild(section);
    const auto extra = sectionElement ? sectionElement->FindChild("extra") : std::nullopt;
    const auto element = extra ? extra->FindChild("cache_seconds") : std::nullopt;
    // A missing section, extra or cache_seconds element falls back to the section's default.
    if (!element) {
        return DefaultCacheTime(section);
    }
    const std::string text(Trimmed(element->Text()));
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars takes no leading "+" and reports overflow as an error. A rest such as "60s"
    // leaves end short, and "-5" parses but fails the sign check, so all of these reach the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
        throw std::runtime_error(std::string(section) + "/extra/cache_seconds holds \"" + text
                                 + "\": write a whole number of seconds (0: keep nothing)");
    }
    return std::chrono::seconds(seconds);
}

template <class Traits>
bool SwitchedOff(const Records<Traits> &records)
{
    for (const auto &extra : Traits::kExtraFields) {
        // Only the exact text "no", after trimming, switches a section off; "No" or "false" leave
        // it on.
        if (extra.element == "enabled" && Trimmed(records.extra.*extra.field) == "no") {
            return true;
        }
    }
    return false;
}

// The section's method, when the document holds the section and does not switch it off.
template <class Traits>
void AddSection(TXMLData &config,
                const XmlDocument &document,
                const std::string &defaultGateway,
                std::vector<RelayMethod> &methods)
{
    Records<Traits> records;
    config.Load(records);
    const ConfigOutcome &outcome = config.LastOutcome();
    // Only a missing element at the section's own path skips it; every other outcome goes on to
    // build the method.
    if (outcome.status == ConfigStatus::ElementMissing && outcome.path == Traits::kSection) {
        return;
    }
    if (SwitchedOff(records)) {
        return;
    }
    const RequestVocabulary vocabulary =
            VocabularyOf<Traits>(records.conditions, records.info, records.name, records.xml);
    RelayMethod method;
    method.section = vocabulary.section;
    method.method = vocabulary.method;
    // The document's own gateway wins; the --gateway default replaces the vocabulary's address
    // only when the section names none and a default was given.
    method.gatewayUrl = vocabulary.gatewayFromDocument || defaultGateway.empty()
            ? vocabulary.gatewayUrl
            : defaultGateway;
    method.cacheFor = CacheTime(document, Traits::kSection);
    for (const ParameterRoute &route : vocabulary.parameters) {
        // app_key and sign are recorded only by the names the program sends them under and are not
        // added to parameters.
        if (route.gatewayName == "app_key") {
            method.appKeyName = route.sentName;
        } else if (route.gatewayName == "sign") {
            method.signName = route.sentName;
        } else {
            method.parameters.emplace(route.sentName, route.kind);
            const std::tuple<std::string_view, std::string *> known[] = {
                    {"method", &method.methodName},
                    {"timestamp", &method.timestampName},
                    {"page_no", &method.pageNoName},
                    {"page_size", &method.pageSizeName},
                    {"format", &method.formatName},
            };
            // A route whose gateway name is one of these five also records its sent name; a sent
            // "ts" for "timestamp" sets timestampName to "ts".
            for (const auto &[name, field] : known) {
                if (route.gatewayName == name) {
                    *field = route.sentName;
                }
            }
        }
    }
    // Two sections may call the same method: the relay lets through what either sends.
    const auto same = std::ranges::find(methods, method.method, &RelayMethod::method);
    // Only the parameters and the cache time are combined, keeping the shorter time (3600 and 60
    // give 60); the later section's gateway and names are dropped.
    if (same != methods.end()) {
        same->parameters.merge(method.parameters);
        same->cacheFor = std::min(same->cacheFor, method.cacheFor);
        return;
    }
    methods.push_back(std::move(method));
}

} // namespace

// One minute for the TaobaokeItem section, one day for TaobaoCats, one hour for every other
// section.
std::chrono::seconds DefaultCacheTime(std::string_view section)
{
    if (section == TaobaokeItemTraits::kSection) {
        return kMinute;
    }
    if (section == TaobaoCatsTraits::kSection) {
        return kDay;
    }
    return kHour;
}

RelayPolicy::RelayPolicy(std::string_view privateDocument, const std::string &defaultGateway)
{
    TXMLData config;
    // ReadKeys reports success as 1; on anything else the message adds the failing path and detail
    // when the config recorded them.
    if (config.ReadKeys(privateDocument, m_appKey, m_appSecret) != 1) {
        const ConfigOutcome &outcome = config.LastOutcome();
        throw std::runtime_error(
                "the private document cannot be read"
                + (outcome.path.empty() ? std::string() : " at " + outcome.path)
                + (outcome.detail.empty() ? std::string() : ": " + outcome.detail));
    }
    if (config.RequestSigning() == Signing::Relay) {
        throw std::runtime_error("the document names the relay as its signer (api/signing): give "
                                 "the relay the private document, with api/app_sec");
    }
    if (m_appKey.empty() || m_appSecret.empty()) {
        throw std::runtime_error("the private document needs api/app_key and api/app_sec");
    }
    XmlDocument document;
    document.LoadFromText(privateDocument);
    // The order decides which section's gateway and names a shared method keeps, since the first
    // to add it wins.
    AddSection<TaobaokeItemTraits>(config, document, defaultGateway, m_methods);
    AddSection<TaobaoUsersTraits>(config, document, defaultGateway, m_methods);
    AddSection<TaobaoCatsTraits>(config, document, defaultGateway, m_methods);
    AddSection<TaobaoShopTraits>(config, document, defaultGateway, m_methods);
    AddSection<TaobaokeShopTraits>(config, document, defaultGateway, m_methods);
    AddSection<TaobaokeListurlTraits>(config, document, defaultGateway, m_methods);
    if (m_methods.empty()) {
        throw std::runtime_error("the private document names no method that is on");
    }
}

const RelayMethod *RelayPolicy::Find(std::string_view method) const
{
    const auto found = std::ranges::find(m_methods, method, &RelayMethod::method);
    // Returns nullptr for a method that no section turned on.
    return found == m_methods.end() ? nullptr : &*found;
}

} // namespace velmora
