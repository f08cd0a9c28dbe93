#pragma once

#include "checker/TransferVerdict.h"
#include "checker/Verdict.h"
#include "clients/SignedRequest.h"
#include "config/ConfigOutcome.h"
#include "config/RelayProtocol.h"

#include <string>
#include <string_view>

namespace velmora {

// Where a publisher finds every element the program reads, with what it is for.
inline constexpr const char *kTemplateHint =
        "the template data/publisher/config-template.xml (installed as "
        "share/velmora/config-template.xml)";

// The verdict on fetching and parsing the configuration document (LoadKeys' first half).
Verdict DocumentVerdict(const ConfigOutcome &outcome, const TransferTarget &target);

// The verdict on the api element, from LoadKeys' outcome, the key and secret it read and who
// signs: the secret shows only as present with its length, and a relay needs none.
Verdict KeysVerdict(const ConfigOutcome &outcome,
                    const std::string &appKey,
                    const std::string &appSecret,
                    Signing signing);

// The keys step's warning for a document that serves its secret to anyone.
inline constexpr std::string_view kPublishedSecretWarning =
        "the document serves api/app_sec to anyone who opens its address, and with it every "
        "method of your application (its orders, its links, its call quota): keep the secret on "
        "your own server behind velmora-relay (README: \"Keeping the secret: the relay\")";

// The method the relay refusal step asks a relay to sign: one that reads the publisher's orders,
// which no document names.
inline constexpr std::string_view kRefusalProbeMethod = "taobao.tbk.order.details.get";

// The relay refusal step's verdict on the relay's answer to kRefusalProbeMethod: passed only for
// the relay's own refusal of a method its document does not name.
Verdict RelayRefusalVerdict(const std::string &answer, const std::string &relay);

// How a publisher keeps the secret off the document that every shopper's program downloads.
inline constexpr std::string_view kRelayAdvice =
        "or keep the secret on your own server: run velmora-relay with this document and serve "
        "the public document it makes (api/signing relay, no api/app_sec)";

// The verdict on loading one client's section.
Verdict SectionVerdict(const ConfigOutcome &outcome);

// "present, 32 characters" or "empty": what may be shown of a secret.
std::string SecretPresence(const std::string &secret);

} // namespace velmora
