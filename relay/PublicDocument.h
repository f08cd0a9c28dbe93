#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The document the relay hands to every shopper's program: the private document without
// api/app_sec and without comments (a publisher's note may quote anything), with api/signing
// "relay", and with every section's gateway address (name/http) pointing at the relay's
// publicUrl ("https://relay.example.com/"; its path gets "router/rest"). Raises
// std::runtime_error when the private document cannot be read, or when the secret would still
// appear in what is published.
std::string MakePublicDocument(std::string_view privateDocument,
                               std::string_view secret,
                               std::string_view publicUrl);

} // namespace velmora
