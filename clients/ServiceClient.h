#pragma once

#include "clients/HttpClient.h"
#include "clients/SignedRequest.h"
#include "clients/XmlDocument.h"

#include <functional>
#include <stop_token>
#include <string>
#include <utility>

// The REST gateway URL that the clients use while their Name record gives none.
const std::string &DefaultGatewayUrl();

// The pipeline shared by every service client: Query copies the four records in, checks the
// required values, fills the defaults, sends one signed GET, checks the answer for the client's
// check element and parses it into the client's result storage. Traits supplies the records,
// the result storage and the client's tables:
//   Conditions, Info, Name, XML, Result   the record types and the result storage
//   kReadTimeout                           the longest wait for the answer
//   kFixedTimestamp                        a fixed timestamp text, or empty for the clock
//   HasRequiredValues(conditions)          the client's own required values
//   FillDefaults(conditions, info, name, xml)
//   Params(conditions, info, name, xml, timestamp)   the parameters after app_key, in order
//   CheckElement(xml)                      the name of the check element
//   Parse(documentElement, info, xml, result)
//   kClearsResults, Clear(result)          whether the client empties its storage first
// Every failure inside ends in the result 0; no exception leaves Query.
template <class Traits>
class TServiceClient
{
public:
    using Conditions = typename Traits::Conditions;
    using Info = typename Traits::Info;
    using Name = typename Traits::Name;
    using XML = typename Traits::XML;
    using Result = typename Traits::Result;

    TServiceClient() { m_http.SetReadTimeout(Traits::kReadTimeout); }

    int Query(Conditions conditions, Info info, Name name, XML xml, const Result *&result)
    {
        m_info = std::move(info);
        m_conditions = std::move(conditions);
        m_name = std::move(name);
        m_xml = std::move(xml);
        if (!CheckConditions()) {
            return 0;
        }
        FillDefaults();
        if (!Perform()) {
            return 0;
        }
        result = &m_result;
        return 1;
    }

    bool CheckConditions() const
    {
        const bool hasCredentials =
                !m_conditions.app_key.empty() || !m_conditions.app_secret.empty();
        return hasCredentials && Traits::HasRequiredValues(m_conditions);
    }

    void FillDefaults()
    {
        Traits::FillDefaults(m_conditions, m_info, m_name, m_xml);
        if (m_name.gateway_url.empty()) {
            m_name.gateway_url = DefaultGatewayUrl();
        }
    }

    std::string BuildRequestUrl() const
    {
        const std::string timestamp = Traits::kFixedTimestamp.empty()
                ? m_timestampSource()
                : std::string(Traits::kFixedTimestamp);
        const RequestFrame frame{m_name.gateway_url,
                                 m_name.sign,
                                 m_name.app_key,
                                 m_conditions.app_key,
                                 m_conditions.app_secret};
        return SignRequest(frame, Traits::Params(m_conditions, m_info, m_name, m_xml, timestamp))
                .url;
    }

    bool Perform() noexcept
    {
        try {
            m_document.Clear();
            return ReadAnswer(m_http.Get(BuildRequestUrl()));
        } catch (...) {
            return false;
        }
    }

    // The steps of Perform after the fetch: loads the answer, looks for the check element and
    // parses the rows. Any error ends in false.
    bool ReadAnswer(std::string_view body) noexcept
    {
        try {
            m_document.LoadFromText(body);
            if (!m_document.DocumentElement().FindChild(Traits::CheckElement(m_xml))) {
                return false;
            }
            ParseResponse();
            return true;
        } catch (...) {
            return false;
        }
    }

    void ParseResponse()
    {
        if constexpr (Traits::kClearsResults) {
            ClearResults();
        }
        Traits::Parse(m_document.DocumentElement(), m_info, m_xml, m_result);
    }

    void ClearResults() requires(Traits::kClearsResults) { Traits::Clear(m_result); }

    static std::string UrlEncode(std::string_view bytes) { return ::UrlEncode(bytes); }

    // The records of the last Query, defaults filled in, and the result storage.
    const Conditions &LastConditions() const { return m_conditions; }

    const Info &LastInfo() const { return m_info; }

    const Name &LastName() const { return m_name; }

    const XML &LastXML() const { return m_xml; }

    const Result &Results() const { return m_result; }

    HttpClient &Http() { return m_http; }

    // Where the current time comes from; tests give a fixed one.
    void SetTimestampSource(std::function<std::string()> source)
    {
        m_timestampSource = std::move(source);
    }

private:
    HttpClient m_http;
    XmlDocument m_document;
    Name m_name;
    Info m_info;
    Conditions m_conditions;
    Result m_result{};
    XML m_xml;
    std::function<std::string()> m_timestampSource = &LocalTimestamp;
};
