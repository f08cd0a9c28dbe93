#pragma once

#include "relay/RelayServer.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct RelayCommandLine
{
    RelaySettings settings;
    std::string documentFile;       // --document: the private document to serve from
    std::string publicDocumentFile; // --public-document: print this one's public form and end
    bool help = false;
};

// Raises std::invalid_argument naming the bad argument.
RelayCommandLine ParseRelayCommandLine(const std::vector<std::string> &args);

std::string_view RelayUsageText();

} // namespace velmora
