#pragma once

#include "clients/HttpClient.h"
#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "clients/XmlDocument.h"
#include "config/ConfigOutcome.h"
#include "config/RelayProtocol.h"
#include "config/SectionTables.h"

#include <string>
#include <string_view>

namespace velmora {

// The remote configuration: fetches the publisher's document once and fills each client's
// records from the client's section on request.
class TXMLData
{
public:
    // Fetches and parses the document at the URL, then reads api/app_key and api/app_sec (not the
    // secret when api/signing names the relay as the signer: the secret is left empty then).
    // Returns 0 when the document cannot be fetched or parsed (both outputs unchanged) or when
    // reading fails after the key was read (the key already set). A document without these
    // elements gives empty texts and 1.
    int LoadKeys(const std::string &url, std::string &appKey, std::string &appSecret);

    // LoadKeys without the fetch: parses the given document text and reads the keys from it.
    int ReadKeys(std::string_view document, std::string &appKey, std::string &appSecret);

    // Fills a client's records from its section (the extra group's record too, where the client
    // has one).
    template <ServiceTraits Traits>
    void Load(Records<Traits> &records)
    {
        LoadTable(MakeSectionTable(records));
    }

    // The publisher's id at the affiliate program (api/pid, "mm_<member>_<site>_<adzone>") read by
    // the last LoadKeys or ReadKeys; empty when the document gives none.
    const std::string &PublisherId() const { return m_publisherId; }

    // Who signs the requests, as api/signing said at the last LoadKeys or ReadKeys: the relay
    // for "relay", the program with the document's secret otherwise.
    Signing RequestSigning() const { return m_signing; }

    HttpClient &Http() { return m_http; }

    // How the last LoadKeys, ReadKeys or section load went; read-only, it changes no result.
    const ConfigOutcome &LastOutcome() const { return m_outcome; }

private:
    void LoadTable(const ConfigSectionTable &table);

    HttpClient m_http;
    XmlDocument m_document;
    ConfigOutcome m_outcome;
    std::string m_publisherId;
    Signing m_signing = Signing::Secret;
};

} // namespace velmora
