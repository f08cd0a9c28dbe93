#include "clients/XmlInput.h"

#include "clients/BlockScan.h"
#include "clients/LoadWatch.h"
#include "clients/XmlError.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace velmora {

namespace {

struct ConverterDeleter
{
    void operator()(void *converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x)
                == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
    });
}

// The value of the encoding pseudo-attribute of a leading "<?xml ...?>", or empty.
std::string_view DeclaredEncoding(std::string_view text)
{
    if (!text.starts_with("<?xml")) {
        return {};
    }
    const std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=') {
        return {};
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return declaration.substr(at + 1, close - at - 1);
}

void ConvertToUtf8(std::string_view bytes, const std::string &encoding, std::string &out)
{
    iconv_t opened = iconv_open("UTF-8", encoding.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        throw XmlError("unsupported encoding " + encoding);
    }
    const std::unique_ptr<void, ConverterDeleter> converter(opened);
    auto *cd = static_cast<iconv_t>(converter.get());
    out.resize(bytes.size() * 2 + 16);
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t written = 0;
    while (true) {
        char *outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = inLeft == 0 ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                               : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                break;
            }
            continue;
        }
        if (errno != E2BIG) {
            throw XmlError("the text is not in its declared encoding " + encoding);
        }
        out.resize(out.size() * 2);
    }
    out.resize(written);
}

bool IsXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether the sixteen bytes at p are all ASCII characters that XML allows: printable ones, tab,
// line feed and carriage return.
bool AllPlainAscii(const unsigned char *p)
{
    Block block;
    std::memcpy(&block, p, sizeof block);
    const auto plain = (static_cast<Block>(block - 0x20) < 0x60) | (block == '\t') | (block == '\n')
            | (block == '\r');
    std::uint64_t halves[2];
    std::memcpy(halves, &plain, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

// Decodes the UTF-8 sequence at p (before end) and returns its length, or 0 when it is invalid.
std::size_t DecodeUtf8(const unsigned char *p, const unsigned char *end, std::uint32_t &c)
{
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (*p < 0x80) {
        c = *p;
        return 1;
    } else if ((*p & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, c = *p & 0x1Fu;
    } else if ((*p & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, c = *p & 0x0Fu;
    } else if ((*p & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, c = *p & 0x07u;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    return c < minimum ? 0 : length;
}

// Where the first `close` at or after `from` ends, or the end of the text when there is none:
// the parser refuses such a text, so nothing after needs checking.
std::size_t EndOf(std::string_view text, std::string_view close, std::size_t from, LoadWatch &watch)
{
    const std::size_t found = text.find(close, from);
    const std::size_t end = found == std::string_view::npos ? text.size() : found + close.size();
    watch.Advance(end - from);
    return end;
}

// Where the section at `at` ("<![") of a document type declaration ends: at its "]]>", sections
// inside it counted.
std::size_t SkipDeclarationSection(std::string_view text, std::size_t at, LoadWatch &watch)
{
    std::size_t depth = 0;
    std::size_t i = at + 3;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        watch.Advance(1);
        if (rest.starts_with("<![")) {
            ++depth;
            i += 3;
        } else if (rest.starts_with("]]>")) {
            i += 3;
            if (depth == 0) {
                return i;
            }
            --depth;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Where the document type declaration at `at` ends, found as the parser finds it, since the
// check must go on exactly where the parser's content starts: quoted literals, comments and
// processing instructions are passed whole, whatever they hold; "<!" opens a declaration and ">"
// closes one, the last closing the whole; "<![" starts a section that ends at its "]]>"; brackets
// mean nothing else. For a well-formed declaration that is where XML ends it. Any other markup
// inside, or no end, makes the parser refuse the text.
std::size_t SkipDocumentType(std::string_view text, std::size_t at, LoadWatch &watch)
{
    std::size_t depth = 0;
    std::size_t i = at + 2;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        const char c = rest.front();
        if (rest.starts_with("<!--")) {
            i = EndOf(text, "-->", i + 4, watch);
        } else if (rest.starts_with("<?")) {
            i = EndOf(text, "?>", i + 2, watch);
        } else if (rest.starts_with("<![")) {
            i = SkipDeclarationSection(text, i, watch);
        } else if (rest.starts_with("<!") && !rest.starts_with("<!-")) {
            ++depth;
            i += 2;
        } else if (c == '<') {
            return text.size();
        } else if (c == '"' || c == '\'') {
            i = EndOf(text, rest.substr(0, 1), i + 1, watch);
        } else if (c == '>' && depth == 0) {
            return i + 1;
        } else {
            depth -= c == '>' ? 1 : 0;
            ++i;
            watch.Advance(1);
        }
    }
    return text.size();
}

constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

// Checks the reference at `at` (an "&") and returns where it ends.
std::size_t CheckReference(std::string_view text, std::size_t at, LoadWatch &watch)
{
    // No reference that could pass is longer; looking further would only find a later one's.
    constexpr std::size_t kLongestName = 11;
    const std::string_view window = text.substr(at + 1, kLongestName + 1);
    const std::size_t length = window.find(';');
    watch.Advance(window.size() + 1);
    if (length == std::string_view::npos) {
        throw XmlError("an \"&\" that starts no reference");
    }
    const std::string_view name = window.substr(0, length);
    const std::size_t semicolon = at + 1 + length;
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
        return semicolon + 1;
    }
    const bool hex = name.starts_with("#x");
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (!name.starts_with('#') || digits.empty()) {
        throw XmlError("an undefined entity reference");
    }
    std::uint32_t value = 0;
    for (const char d : digits) {
        int digit = -1;
        if (d >= '0' && d <= '9') {
            digit = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
            digit = d - 'a' + 10;
        } else if (hex && d >= 'A' && d <= 'F') {
            digit = d - 'A' + 10;
        }
        if (digit < 0) {
            throw XmlError("a malformed character reference");
        }
        value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        // Checked at every digit, so that the value never wraps around to a character it is not.
        if (value > kLastCodePoint) {
            throw XmlError("a character reference beyond U+10FFFF");
        }
    }
    if (!IsXmlChar(value)) {
        throw XmlError("a character reference to a character XML does not allow");
    }
    return semicolon + 1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the markup from `begin` to `end` has text (not whitespace, not other markup) right
// before or right after it.
bool TouchesText(std::string_view text, std::size_t begin, std::size_t end, LoadWatch &watch)
{
    std::size_t before = begin;
    while (before > 0 && IsSpace(text[before - 1])) {
        --before;
    }
    std::size_t after = end;
    while (after < text.size() && IsSpace(text[after])) {
        ++after;
    }
    watch.Advance(begin - before + after - end + 1);
    return (before > 0 && text[before - 1] != '>') || (after < text.size() && text[after] != '<');
}

// How many bytes of the word, read from memory, come before its first non-zero byte.
int BytesBeforeFirstNonZero(std::uint64_t word)
{
    return (std::endian::native == std::endian::little ? std::countr_zero(word)
                                                       : std::countl_zero(word))
            / 8;
}

// The first byte at or after `from` that is one of kWanted, or the end of the text. The check
// stops at every "<", which is frequent, so the bytes are compared sixteen at once: a call of
// memchr for each would cost more than its search.
template <char... kWanted>
std::size_t FindFirstOf(std::string_view text, std::size_t from, LoadWatch &watch)
{
    const std::size_t size = text.size();
    const std::size_t start = std::min(from, size);
    std::size_t i = start;
    for (; size - i >= sizeof(Block); i += sizeof(Block)) {
        Block block;
        std::memcpy(&block, text.data() + i, sizeof block);
        const auto hits = ((block == static_cast<unsigned char>(kWanted)) | ...);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0) {
            i += halves[0] != 0 ? BytesBeforeFirstNonZero(halves[0])
                                : 8 + BytesBeforeFirstNonZero(halves[1]);
            watch.Advance(i - start + 1);
            return i;
        }
    }
    while (i < size && ((text[i] != kWanted) && ...)) {
        ++i;
    }
    watch.Advance(i - start + 1);
    return i;
}

// The next "&", or "<" that starts no end tag, at or after `from`; the end of the text when there
// is none. End tags hold nothing to check, and not stopping at them halves the stops.
std::size_t FindReferenceOrMarkup(std::string_view text, std::size_t from, LoadWatch &watch)
{
    const std::size_t size = text.size();
    const std::size_t start = std::min(from, size);
    std::size_t i = start;
    // Each block is compared with the one a byte further, which must stay inside the text.
    for (; size - i > sizeof(Block); i += sizeof(Block)) {
        Block block;
        Block next;
        std::memcpy(&block, text.data() + i, sizeof block);
        std::memcpy(&next, text.data() + i + 1, sizeof next);
        const auto hits = ((block == '<') & (next != '/')) | (block == '&');
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0) {
            i += halves[0] != 0 ? BytesBeforeFirstNonZero(halves[0])
                                : 8 + BytesBeforeFirstNonZero(halves[1]);
            watch.Advance(i - start + 1);
            return i;
        }
    }
    while (i < size && text[i] != '&' && (text[i] != '<' || (i + 1 < size && text[i + 1] == '/'))) {
        ++i;
    }
    watch.Advance(i - start + 1);
    return i;
}

// Checks the attribute value that starts at `begin` and returns where its closing quote stands
// (the end of the text when there is none). The parser takes all up to that quote for the value,
// markup-like text included, so the value is read here as the text it is.
template <char kQuote>
std::size_t CheckAttributeValue(std::string_view text, std::size_t begin, LoadWatch &watch)
{
    for (std::size_t i = FindFirstOf<kQuote, '<', '&'>(text, begin, watch); i < text.size();
         i = FindFirstOf<kQuote, '<', '&'>(text, CheckReference(text, i, watch), watch)) {
        if (text[i] == kQuote) {
            return i;
        }
        if (text[i] == '<') {
            throw XmlError("a \"<\" inside an attribute value");
        }
    }
    return text.size();
}

// Where the start tag at `at` ends, its attribute values checked.
std::size_t SkipStartTag(std::string_view text, std::size_t at, LoadWatch &watch)
{
    for (std::size_t i = FindFirstOf<'>', '"', '\''>(text, at + 1, watch); i < text.size();
         i = FindFirstOf<'>', '"', '\''>(text, i + 1, watch)) {
        if (text[i] == '>') {
            return i + 1;
        }
        i = text[i] == '"' ? CheckAttributeValue<'"'>(text, i + 1, watch)
                           : CheckAttributeValue<'\''>(text, i + 1, watch);
    }
    return text.size();
}

// Where the markup at `at` (a "<") ends: comments, CDATA sections, processing instructions and
// the document type declaration are passed over whole, start tags read. An end tag holds nothing
// to check, and any other "<!" makes the parser refuse the text: the check goes on after the "<".
std::size_t SkipMarkup(std::string_view text, std::size_t at, LoadWatch &watch, bool &touchesText)
{
    const std::string_view rest = text.substr(at);
    const char second = rest.size() > 1 ? rest[1] : '\0';
    std::size_t end = at + 1;
    const bool otherDeclaration = second == '!' && !rest.starts_with("<!--")
            && !rest.starts_with("<![CDATA[") && !rest.starts_with("<!DOCTYPE");
    if (second == '/' || otherDeclaration) {
        return at + 1;
    }
    if (second == '?') {
        end = EndOf(text, "?>", at + 2, watch);
    } else if (second != '!') {
        return SkipStartTag(text, at, watch);
    } else if (rest.starts_with("<!--")) {
        end = EndOf(text, "-->", at + 4, watch);
    } else if (rest.starts_with("<![CDATA[")) {
        return EndOf(text, "]]>", at + 9, watch);
    } else if (rest.starts_with("<!DOCTYPE")) {
        end = SkipDocumentType(text, at, watch);
    }
    touchesText = touchesText || TouchesText(text, at, end, watch);
    return end;
}

// The length of the UTF-8 character at p (before end); raises when it is not valid UTF-8 or not
// a character XML allows. Printable ASCII and the three-byte characters of CJK text, most of
// what fails the block test, are told at once.
std::size_t CheckedCharacterLength(const unsigned char *p, const unsigned char *end)
{
    if (*p >= 0x20 && *p < 0x80) {
        return 1;
    }
    if ((*p & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const std::uint32_t c = (*p & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if ((c >= 0x800 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)) {
            return 3;
        }
    }
    std::uint32_t c = 0;
    const std::size_t length = DecodeUtf8(p, end, c);
    if (length == 0) {
        throw XmlError("the text is not valid UTF-8");
    }
    if (!IsXmlChar(c)) {
        throw XmlError("the text holds a character that XML does not allow");
    }
    return length;
}

} // namespace

std::string_view DocumentAsUtf8(std::string_view bytes, std::string &storage)
{
    std::string encoding;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return bytes.substr(3);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
        encoding = "UTF-16LE";
    } else if (bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
        encoding = "UTF-16BE";
    } else if (bytes.starts_with(std::string_view("<\0?\0", 4))) {
        encoding = "UTF-16LE";
    } else if (bytes.starts_with(std::string_view("\0<\0?", 4))) {
        encoding = "UTF-16BE";
    } else {
        const std::string_view declared = DeclaredEncoding(bytes);
        // A declaration read as 8-bit text cannot be telling the truth about a 16-bit encoding.
        if (declared.empty() || EqualIgnoringCase(declared, "UTF-8")
            || EqualIgnoringCase(declared, "UTF8")
            || EqualIgnoringCase(declared.substr(0, 6), "UTF-16")
            || EqualIgnoringCase(declared.substr(0, 5), "UCS-2")) {
            return bytes;
        }
        encoding = declared;
    }
    ConvertToUtf8(bytes, encoding, storage);
    return storage;
}

void CheckXmlCharacters(std::string_view utf8, LoadWatch &watch)
{
    ScanByBlocks(utf8, watch, AllPlainAscii, CheckedCharacterLength);
}

bool CheckReferences(std::string_view utf8, LoadWatch &watch)
{
    bool touchesText = false;
    std::size_t position = FindReferenceOrMarkup(utf8, 0, watch);
    while (position < utf8.size()) {
        position = utf8[position] == '&' ? CheckReference(utf8, position, watch)
                                         : SkipMarkup(utf8, position, watch, touchesText);
        position = FindReferenceOrMarkup(utf8, position, watch);
    }
    return touchesText;
}

} // namespace velmora
