#pragma once

#include <string>
#include <string_view>

namespace velmora {

class LoadWatch;

// Prepares a document's bytes for the XML parser, which reads UTF-8 only and leaves some of
// what XML forbids unchecked. Each step raises XmlError for input that is not well-formed XML.
// The checks report their work to the watch, which may end them early (see LoadWatch).

// The document as UTF-8, without a byte order mark. A byte order mark or the first bytes of a
// UTF-16 text, else the encoding declaration, decide the encoding (UTF-8 when none is declared);
// other encodings than UTF-8 are converted into `storage` and the result points there.
std::string_view DocumentAsUtf8(std::string_view bytes, std::string &storage);

// Raises unless the text is valid UTF-8 made only of characters that XML allows.
void CheckXmlCharacters(std::string_view utf8, LoadWatch &watch);

// Raises unless every "&" in text and attribute values (so outside comments, CDATA sections,
// processing instructions and the document type declaration) starts one of the five predefined
// entity references or a character reference to a character that XML allows, and for a "<" in
// an attribute value. Nothing else is defined, since no DTD is read. Markup is told from text
// where the parser tells it, so that nothing the parser reads as text or value goes unchecked.
// Returns whether a comment or processing instruction stands next to text (anything but
// whitespace and markup), where dropping it leaves two texts to be joined.
bool CheckReferences(std::string_view utf8, LoadWatch &watch);

} // namespace velmora
