/*
 * Turns the configuration loader's ConfigOutcome, and the key and secret it read, into Verdicts: a
 * pass flag, a one-line outcome and advice lines for the publisher. DocumentVerdict judges
 * fetching and parsing, KeysVerdict the api element, SectionVerdict each client's section, and
 * RelayRefusalVerdict a relay's answer to a method no document names. The keys and section
 * verdicts share ElementVerdict, so a missing or malformed element is worded alike in both.
 */
#include "checker/ConfigVerdict.h"

#include <cstddef>

namespace velmora {

namespace {

// A value that still holds one of the template's "@...@" placeholders.
bool IsPlaceholder(const std::string &value)
{
    // The value needs at least three characters, so "@" and "@@" do not count as placeholders,
    // while "@KEY@" does.
    return value.size() > 2 && value.front() == '@' && value.back() == '@';
}

Verdict ElementVerdict(const ConfigOutcome &outcome)
{
    // Ok and the three element-level statuses return inside the switch. The fetch-level statuses
    // break out to the final "not loaded" verdict, since DocumentVerdict is the one that judges
    // them.
    switch (outcome.status) {
    case ConfigStatus::Ok:
        return {true, "read", {}};
    case ConfigStatus::ApiMissing:
        return {false,
                "no <api>",
                {"the document has no <api> element: add it with <app_key> and <app_sec>, as in "
                 + std::string(kTemplateHint)}};
    case ConfigStatus::ElementMissing:
        return {false,
                "missing " + outcome.path,
                {outcome.path
                 + " is missing (the first element of this part that is): the "
                   "program falls back on its built-in name or value there; add "
                   "it, and any other missing element, from "
                 + std::string(kTemplateHint)}};
    case ConfigStatus::Malformed:
        return {false,
                "malformed " + outcome.path,
                {outcome.path + " holds more than a text (" + outcome.detail
                 + "): reading stopped there, so every element after it keeps its built-in "
                   "name; write the bare name or value into it"}};
    case ConfigStatus::NotLoaded:
    case ConfigStatus::FetchFailed:
    case ConfigStatus::NotXml:
        break;
    }
    return {false, "not loaded", {"the document was not loaded"}};
}

} // namespace

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx), so a
// two-byte letter counts once. For example, 30 ASCII bytes plus one two-byte letter give "present,
// 31 characters". No byte of the secret appears in the result.
std::string SecretPresence(const std::string &secret)
{
    if (secret.empty()) {
        return "empty";
    }
    std::size_t characters = 0;
    for (const char byte : secret) {
        // UTF-8 continuation bytes do not start a character.
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return "present, " + std::to_string(characters) + " characters";
}

Verdict DocumentVerdict(const ConfigOutcome &outcome, const TransferTarget &target)
{
    // FetchFailed is judged by the transfer alone. Every status except FetchFailed and NotXml
    // counts as fetched here, including element-level failures, which the keys and section steps
    // judge.
    if (outcome.status == ConfigStatus::FetchFailed) {
        return TransferVerdict(outcome.transfer, target);
    }
    if (outcome.status == ConfigStatus::NotXml) {
        return {false,
                "not XML",
                {"the document at " + target.address + " is not well-formed XML (" + outcome.detail
                 + "): upload it again from " + std::string(kTemplateHint)
                 + ", and check that the server sends the file itself, not a page about it"}};
    }
    return {true, "fetched", {}};
}

Verdict KeysVerdict(const ConfigOutcome &outcome,
                    const std::string &appKey,
                    const std::string &appSecret,
                    Signing signing)
{
    // aboutApi picks out failures located in the api element: the element itself, or any path
    // below "api/". A failure in a later section leaves the key and secret to be judged below.
    const bool aboutApi = outcome.status == ConfigStatus::ApiMissing
            || outcome.path.starts_with("api/") || outcome.path == "api";
    if (outcome.status != ConfigStatus::Ok && aboutApi) {
        Verdict verdict = ElementVerdict(outcome);
        // A missing secret also gets the relay advice, because signing by relay needs no secret in
        // the document.
        if (outcome.path == "api/app_sec") {
            verdict.advice.push_back(std::string(kRelayAdvice));
        }
        return verdict;
    }
    // The outcome shows the key in full but the secret only as SecretPresence's summary. With
    // relay signing, the secret is not consulted at all.
    const std::string signer = signing == Signing::Relay
            ? std::string("signed by the relay (api/signing relay)")
            : "secret " + SecretPresence(appSecret);
    Verdict verdict{true, "key " + appKey + ", " + signer, {}};
    // fault marks the verdict failed but keeps the outcome line. It can be called for both the key
    // and the secret, so both problems show as advice.
    const auto fault = [&](std::string advice) {
        verdict.passed = false;
        verdict.advice.push_back(std::move(advice));
    };
    if (appKey.empty()) {
        fault("api/app_key is empty: put your application key there");
    } else if (IsPlaceholder(appKey)) {
        fault("api/app_key still holds the template's placeholder: put your application key "
              "there");
    }
    // Relay signing returns before the secret checks, since a relay needs no secret in the
    // document.
    if (signing == Signing::Relay) {
        return verdict;
    }
    if (appSecret.empty()) {
        fault("api/app_sec is empty: put your application secret there");
        verdict.advice.push_back(std::string(kRelayAdvice));
    } else if (IsPlaceholder(appSecret)) {
        fault("api/app_sec still holds the template's placeholder: put your application "
              "secret there");
    }
    return verdict;
}

Verdict RelayRefusalVerdict(const std::string &answer, const std::string &relay)
{
    // Only an answer containing kRelayUnknownMethod counts as the relay's refusal. Any other
    // answer, including an error from the gateway, fails with the advice that the relay forwarded
    // the method.
    if (answer.find(kRelayUnknownMethod) != std::string::npos) {
        return {true, "refused: the relay signs no method the document does not name", {}};
    }
    return {false,
            "the relay forwarded a method the document does not name",
            {"the relay at " + relay + " passed " + std::string(kRefusalProbeMethod)
             + " on to the gateway: anyone can call every method of your application through "
               "it; run velmora-relay, which signs only the methods the private document names"}};
}

Verdict SectionVerdict(const ConfigOutcome &outcome)
{
    // Unlike KeysVerdict, section verdicts add no relay advice.
    return ElementVerdict(outcome);
}

} // namespace velmora
