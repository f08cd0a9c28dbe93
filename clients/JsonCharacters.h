#pragma once

#include <string_view>

namespace velmora {

class LoadWatch;

// Raises XmlError unless every string of the JSON text, its escapes decoded, holds only
// characters that XML allows, since the strings are read as XML texts. The text's UTF-8 must be
// valid (the parser has checked it): what XML forbids can then only be written as an escape
// (\b, \f, \u0001, \uFFFE, half a surrogate pair) or as the bytes of U+FFFE and U+FFFF, and one
// pass over the raw text finds them all, names included. Returns whether the text holds an escape
// at all: where it holds none, every string reads as written.
[[nodiscard]] bool CheckJsonCharactersForXml(std::string_view json, LoadWatch &watch);

} // namespace velmora
