#pragma once

#include "sandbox/XmlAnswer.h"

#include <string>
#include <string_view>

namespace velmora {

// The answer as the marketplace writes it in JSON: {"<root>":{...}}. An element with children is
// an object of its children by name; a list element (list="true") is an object holding one array
// named after its rows, as in "result_list":{"map_data":[...]}. A number or flag leaf whose text
// reads as one is written bare, every other leaf as a string. Texts are written as they are, so
// bytes that are not UTF-8 stay in the answer.
std::string SerializeJsonAnswer(const XmlElement &root);

// Quotes, backslashes and control characters escaped for a JSON string.
std::string EscapeJson(std::string_view text);

} // namespace velmora
