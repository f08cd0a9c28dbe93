#pragma once

#include "clients/HttpClient.h"

#include <string>

namespace velmora {

// Which step of the configuration reader's last load went wrong.
enum class ConfigStatus {
    Ok,
    FetchFailed,    // the document could not be fetched: see the transfer report
    NotXml,         // the document is not well-formed XML
    NotLoaded,      // a section was read before any document was loaded
    ApiMissing,     // the document has no api element (the keys read as empty)
    ElementMissing, // an element the load reads is absent (it reads as empty)
    Malformed,      // an element holds more than a text: the load stopped there
};

// The last load's outcome, for telling a publisher what is wrong with a document; it changes
// nothing the loads return or fill. path names the element from below the document element
// ("api/app_sec", "TaobaoUsers/back/buyer_credit/lever"); for a missing element it is the first
// one met.
struct ConfigOutcome
{
    ConfigStatus status = ConfigStatus::Ok;
    TransferReport transfer; // the fetch of LoadKeys
    std::string path;
    std::string detail; // the parser's message
};

} // namespace velmora
