#pragma once

#include "clients/CallOutcome.h"
#include "clients/HttpClient.h"
#include "clients/RecordTables.h"
#include "clients/Records.h"
#include "clients/SignedRequest.h"
#include "clients/XmlDocument.h"

#include <array>
#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The REST gateway URL that the clients use while their Name record gives none.
const std::string &DefaultGatewayUrl();

// What a service client's traits provide: its four record types and its result storage, the
// service method, its section of the configuration document, its parameter table (RequestTable
// over its own rows), its answer fields and answer elements with their elements and default names,
// its required values, its check element and its parse. Optional: FillOwnDefaults for defaults
// beyond the tables, Fields for a fields list other than the answer fields joined. Every
// Conditions record carries the credentials and the four protocol constants, and every Name record
// the gateway URL and the names of the key and the signature, which the pipeline fills alike for
// all clients.
template <class T>
concept ServiceTraits = requires(typename T::Conditions &conditions,
                                 typename T::Info &info,
                                 typename T::Name &name,
                                 typename T::XML &xml,
                                 typename T::Result &result,
                                 XmlNode root)
{
    {
        T::kMethod
        } -> std::convertible_to<std::string_view>;
    {
        T::kSection
        } -> std::convertible_to<std::string_view>;
    {
        T::kFixedTimestamp
        } -> std::convertible_to<std::string_view>; // empty: the clock
    {
        T::kClearsResults
        } -> std::convertible_to<bool>;
    {
        T::kAnswerFieldsGuarded
        } -> std::convertible_to<bool>;
    {
        T::kAnswerElementsGuarded
        } -> std::convertible_to<bool>;
    std::span<const ParamRow<typename T::Conditions, typename T::Name>>(T::kOwnParams);
    std::span<const ParamRow<typename T::Conditions, typename T::Name>>(T::kParams);
    std::span<const AnswerField<typename T::Info, typename T::XML>>(T::kAnswerFields);
    std::span<const NamedField<typename T::XML>>(T::kElements);
    std::span<const ExtraField<typename T::Extra>>(T::kExtraFields);
    {
        T::HasRequiredValues(std::as_const(conditions))
        } -> std::same_as<bool>;
    {
        T::CheckElement(std::as_const(xml))
        } -> std::convertible_to<std::string_view>;
    T::Parse(root, std::as_const(info), std::as_const(xml), result);
    std::array<std::string *, 9>{&conditions.app_key,
                                 &conditions.app_secret,
                                 &conditions.v,
                                 &conditions.format,
                                 &conditions.method,
                                 &conditions.sign_method,
                                 &name.gateway_url,
                                 &name.app_key,
                                 &name.sign};
    requires !T::kClearsResults || requires
    {
        T::Clear(result);
    };
};

// What every client's traits start from: the four record types and the result storage, the
// clock as the timestamp's source, the usual guards of the section's groups, and emptying the
// storage when the client does so before each answer. A client's traits derive from it and state
// the rest.
template <class ConditionsRecord,
          class InfoRecord,
          class NameRecord,
          class XmlRecord,
          class Storage>
struct ClientTraitsBase
{
    using Conditions = ConditionsRecord;
    using Info = InfoRecord;
    using Name = NameRecord;
    using XML = XmlRecord;
    using Result = Storage;
    using Extra = NoExtra;

    static constexpr std::array<ExtraField<NoExtra>, 0> kExtraFields{};
    static constexpr std::string_view kFixedTimestamp{};
    // Whether the section's back and xmlname groups are read only when the section holds them,
    // as its cond and name groups always are.
    static constexpr bool kAnswerFieldsGuarded = true;
    static constexpr bool kAnswerElementsGuarded = false;

    static void Clear(Result &result) { result = Result{}; }
};

// Puts the built-in default into every empty name and protocol constant of a client's records.
template <ServiceTraits Traits>
void FillRecordDefaults(typename Traits::Conditions &conditions,
                        typename Traits::Info &info,
                        typename Traits::Name &name,
                        typename Traits::XML &xml)
{
    const std::pair<std::string *, std::string_view> constants[] = {
            {&conditions.v, "2.0"},
            {&conditions.format, "xml"},
            {&conditions.method, Traits::kMethod},
            {&conditions.sign_method, "md5"},
    };
    for (const auto &[field, value] : constants) {
        if (field->empty()) {
            *field = value;
        }
    }
    FillNames<typename Traits::Name, NamedField<typename Traits::Name>>(
            name, kFrameNames<typename Traits::Name>);
    if (name.gateway_url.empty()) {
        name.gateway_url = DefaultGatewayUrl();
    }
    FillParamNames<typename Traits::Conditions, typename Traits::Name>(name, Traits::kParams);
    FillNames<typename Traits::Info, AnswerField<typename Traits::Info, typename Traits::XML>>(
            info, Traits::kAnswerFields);
    FillNames<typename Traits::XML, NamedField<typename Traits::XML>>(xml, Traits::kElements);
    if constexpr (requires { Traits::FillOwnDefaults(conditions, info, name, xml); }) {
        Traits::FillOwnDefaults(conditions, info, name, xml);
    }
}

// The value of the fields parameter: the answer field names joined, unless the client says
// otherwise.
template <ServiceTraits Traits>
std::string FieldsList(const typename Traits::Info &info, const typename Traits::XML &xml)
{
    if constexpr (requires { Traits::Fields(info, xml); }) {
        return Traits::Fields(info, xml);
    } else {
        return JoinNames<typename Traits::Info, typename Traits::XML>(
                info, xml, Traits::kAnswerFields);
    }
}

// The signed request for a client's records, defaults already filled in.
template <ServiceTraits Traits>
SignedRequest BuildSignedRequest(const typename Traits::Conditions &conditions,
                                 const typename Traits::Info &info,
                                 const typename Traits::Name &name,
                                 const typename Traits::XML &xml,
                                 std::string_view timestamp,
                                 Signing signing = Signing::Secret)
{
    const std::string fields = FieldsList<Traits>(info, xml);
    const RequestFrame frame{name.gateway_url,
                             name.sign,
                             name.app_key,
                             conditions.app_key,
                             conditions.app_secret,
                             signing};
    return SignRequest(frame,
                       CollectParams<typename Traits::Conditions, typename Traits::Name>(
                               Traits::kParams, conditions, name, fields, timestamp));
}

// The pipeline shared by every service client: Query copies the four records in, checks the
// required values, fills the defaults, sends one signed GET, checks the answer for the client's
// check element and parses it into the client's result storage. Every failure inside ends in the
// result 0; no exception leaves Query. LastOutcome() says how the last Query ended.
template <ServiceTraits Traits>
class TServiceClient
{
public:
    using ClientTraits = Traits;
    using Conditions = typename Traits::Conditions;
    using Info = typename Traits::Info;
    using Name = typename Traits::Name;
    using XML = typename Traits::XML;
    using Result = typename Traits::Result;

    // Query with what the section's extra group adds to the records (an item search's page size
    // and its timestamp); both forms are the same for a client whose section has none.
    int Query(const Records<Traits> &records, const Result *&result)
    {
        Conditions conditions = records.conditions;
        bool clock = Traits::kFixedTimestamp.empty();
        if constexpr (requires { Traits::ApplyExtra(records.extra, conditions, clock); }) {
            Traits::ApplyExtra(records.extra, conditions, clock);
        }
        return QueryWith(
                clock, std::move(conditions), records.info, records.name, records.xml, result);
    }

    int Query(Conditions conditions, Info info, Name name, XML xml, const Result *&result)
    {
        return QueryWith(Traits::kFixedTimestamp.empty(),
                         std::move(conditions),
                         std::move(info),
                         std::move(name),
                         std::move(xml),
                         result);
    }

    bool CheckConditions() const
    {
        const bool hasCredentials =
                !m_conditions.app_key.empty() || !m_conditions.app_secret.empty();
        return hasCredentials && Traits::HasRequiredValues(m_conditions);
    }

    void FillDefaults() { FillRecordDefaults<Traits>(m_conditions, m_info, m_name, m_xml); }

    std::string BuildRequestUrl() const
    {
        const std::string timestamp =
                m_clockTimestamp ? m_timestampSource() : std::string(Traits::kFixedTimestamp);
        return BuildSignedRequest<Traits>(m_conditions, m_info, m_name, m_xml, timestamp, m_signing)
                .url;
    }

    bool Perform() noexcept
    {
        std::string body;
        try {
            m_document.Clear();
            body = m_http.Get(BuildRequestUrl());
        } catch (...) {
            m_outcome.status = CallStatus::Transport;
            m_outcome.transfer = m_http.LastTransfer();
            return false;
        }
        const bool read = ReadAnswer(body);
        m_outcome.transfer = m_http.LastTransfer();
        return read;
    }

    // The steps of Perform after the fetch: loads the answer in the format the request asked for,
    // looks for the check element and parses the rows. Any error ends in false.
    bool ReadAnswer(std::string_view body) noexcept
    {
        m_document.SetStopToken(m_http.StopToken());
        m_outcome = ReadServiceAnswer(m_document,
                                      body,
                                      AnswerFormatOf(m_conditions.format),
                                      Traits::CheckElement(m_xml),
                                      [this] { ParseResponse(); });
        // The rows hold what was read. The tree of an answer is many times its size, and a large
        // one must not stay until the next call.
        m_document.Clear();
        return m_outcome.status == CallStatus::Ok;
    }

    void ParseResponse()
    {
        if constexpr (Traits::kClearsResults) {
            ClearResults();
        }
        Traits::Parse(m_document.DocumentElement(), m_info, m_xml, m_result);
    }

    void ClearResults() requires(Traits::kClearsResults) { Traits::Clear(m_result); }

    // The records of the last Query, defaults filled in, and the result storage.
    const Conditions &LastConditions() const { return m_conditions; }

    const Name &LastName() const { return m_name; }

    const XML &LastXML() const { return m_xml; }

    const Result &Results() const { return m_result; }

    // How the last Query ended; read-only, it changes no result.
    const CallOutcome &LastOutcome() const { return m_outcome; }

    HttpClient &Http() { return m_http; }

    // Who signs the requests: the client with its Conditions' secret, or the publisher's relay,
    // to which the client sends them without a signature. The document says which.
    void SetSigning(Signing signing) { m_signing = signing; }

    // Where the current time comes from; tests give a fixed one.
    void SetTimestampSource(std::function<std::string()> source)
    {
        m_timestampSource = std::move(source);
    }

private:
    // Both Query forms: the clock gives this call's timestamp, and BuildRequestUrl's until the
    // next call, when clockTimestamp says so; the client's fixed one otherwise.
    int QueryWith(bool clockTimestamp,
                  Conditions conditions,
                  Info info,
                  Name name,
                  XML xml,
                  const Result *&result)
    {
        m_clockTimestamp = clockTimestamp;
        m_info = std::move(info);
        m_conditions = std::move(conditions);
        m_name = std::move(name);
        m_xml = std::move(xml);
        m_outcome = {};
        if (!CheckConditions()) {
            m_outcome.status = CallStatus::MissingValues;
            return 0;
        }
        FillDefaults();
        if (!Perform()) {
            return 0;
        }
        result = &m_result;
        return 1;
    }

    HttpClient m_http;
    XmlDocument m_document;
    Name m_name;
    Info m_info;
    Conditions m_conditions;
    Result m_result{};
    XML m_xml;
    CallOutcome m_outcome;
    std::function<std::string()> m_timestampSource = &LocalTimestamp;
    Signing m_signing = Signing::Secret;
    // The clock gives the timestamp, unless the client sends a fixed one and the call's section
    // did not ask for the clock.
    bool m_clockTimestamp = Traits::kFixedTimestamp.empty();
};

} // namespace velmora
