/*
 * Reads the publisher's configuration document: the key, the signer and the publisher id from its
 * api element, and each client's section by the table built for it. LoadKeys fetches the text and
 * hands it to ReadKeys. ReadKeys resets the outcome and parses into the one document that later
 * section loads read. A fetch, parse or read failure returns 0 and records a status, the element
 * being read and the error text.
 */
#include "config/XMLData.h"

#include "config/ConfigSection.h"
#include "config/SectionTables.h"

#include <exception>

namespace velmora {

void TXMLData::LoadTable(const ConfigSectionTable &table)
{
    LoadSection(m_document, table.section, table.groups, m_outcome);
}

int TXMLData::LoadKeys(const std::string &url, std::string &appKey, std::string &appSecret)
{
    std::string document;
    try {
        document = m_http.Get(url);
    } catch (...) {
        // The outcome is reset here because ReadKeys, which otherwise resets it, never runs after
        // a failed fetch.
        m_outcome = {};
        m_outcome.status = ConfigStatus::FetchFailed;
        m_outcome.transfer = m_http.LastTransfer();
        return 0;
    }
    const int read = ReadKeys(document, appKey, appSecret);
    // Set after ReadKeys, because its reset would otherwise erase the transfer; it is kept on
    // failure too.
    m_outcome.transfer = m_http.LastTransfer();
    return read;
}

int TXMLData::ReadKeys(std::string_view document, std::string &appKey, std::string &appSecret)
{
    m_outcome = {};
    m_publisherId.clear();
    m_signing = Signing::Secret;
    // The document gets the HTTP client's stop token before parsing, so the parse shares the same
    // stop request as the fetch.
    m_document.SetStopToken(m_http.StopToken());
    try {
        m_document.LoadFromText(document);
    } catch (const std::exception &error) {
        m_outcome.status = ConfigStatus::NotXml;
        m_outcome.detail = error.what();
        return 0;
    }
    // Each step updates reading before it starts, so a thrown error reports the element being read
    // when the load stopped.
    std::string_view reading = "api/app_key";
    try {
        const XmlNode root = m_document.DocumentElement();
        // A missing api element is recorded, but reading goes on, so such a document still returns
        // 1 with empty keys.
        if (!root.FindChild("api")) {
            m_outcome.status = ConfigStatus::ApiMissing;
            m_outcome.path = "api";
        }
        const XmlNode api = root.ChildByName("api");
        appKey = ReadChild(api, "api", "app_key", m_outcome).Text();
        // Optional: a document served by the publisher's relay says so and holds no secret; the
        // relay signs. Any secret such a document still carries is left unread.
        reading = "api/signing";
        const auto signing = api.FindChild("signing");
        m_signing = signing && signing->Text() == kRelaySigning ? Signing::Relay : Signing::Secret;
        reading = "api/app_sec";
        // With the relay as signer the output is assigned an empty string, overwriting whatever
        // appSecret held before.
        appSecret = m_signing == Signing::Relay
                ? std::string()
                : ReadChild(api, "api", "app_sec", m_outcome).Text();
        // Optional: documents for the affiliate methods of 2010 hold none.
        reading = "api/pid";
        const auto pid = api.FindChild("pid");
        m_publisherId = pid ? pid->Text() : std::string();
        return 1;
    } catch (const std::exception &error) {
        m_outcome.status = ConfigStatus::Malformed;
        m_outcome.path = reading;
        m_outcome.detail = error.what();
        return 0;
    }
}

} // namespace velmora
