#pragma once

#include "clients/Records.h"
#include "config/XMLData.h"

#include <string>

namespace velmora {

// Fills a client's records from its section; a section that names no gateway uses the
// deployment's (when it gives one).
template <class Traits>
void LoadSection(TXMLData &config, Records<Traits> &records, const std::string &gatewayUrl)
{
    config.Load(records);
    if (records.name.gateway_url.empty()) {
        records.name.gateway_url = gatewayUrl;
    }
}

// The extra group of a section that the window loads only when it is used.
template <class Traits>
typename Traits::Extra LoadExtra(TXMLData &config)
{
    Records<Traits> records;
    config.Load(records);
    return records.extra;
}

} // namespace velmora
