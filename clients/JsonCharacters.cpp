#include "clients/JsonCharacters.h"

#include "clients/BlockScan.h"
#include "clients/LoadWatch.h"
#include "clients/XmlError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

[[noreturn]] void Forbidden()
{
    throw XmlError("the text holds a character that XML does not allow");
}

// Whether none of the sixteen bytes at p starts an escape, is a control character other than
// JSON's whitespace, or is 0xEF, which starts U+FFFE and U+FFFF (and many an allowed character,
// such as the full-width comma).
bool PlainBlock(const unsigned char *p)
{
    Block block;
    std::memcpy(&block, p, sizeof block);
    const auto suspect = (block == '\\') | (block == 0xEF)
            | ((block < 0x20) & (block != '\t') & (block != '\n') & (block != '\r'));
    std::uint64_t halves[2];
    std::memcpy(halves, &suspect, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

// The code unit written by the \uXXXX escape at p, or -1 where none is written there (the parser
// refuses a malformed escape).
long EscapedUnit(const unsigned char *p, const unsigned char *end)
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') {
        return -1;
    }
    long unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = HexDigit(p[i]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsHighSurrogate(long unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(long unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the escape at p, raising where it writes a character that XML forbids.
std::ptrdiff_t CheckedEscapeLength(const unsigned char *p, const unsigned char *end)
{
    if (end - p < 2) {
        return 1;
    }
    if (p[1] == 'b' || p[1] == 'f') {
        Forbidden();
    }
    const long unit = EscapedUnit(p, end);
    if (unit < 0) {
        return 2;
    }
    if (IsHighSurrogate(unit)) {
        if (!IsLowSurrogate(EscapedUnit(p + 6, end))) {
            Forbidden();
        }
        return 12;
    }
    const bool allowed =
            unit == 0x9 || unit == 0xA || unit == 0xD || (unit >= 0x20 && unit <= 0xFFFD);
    if (!allowed || IsLowSurrogate(unit)) {
        Forbidden();
    }
    return 6;
}

// The length of what starts at p, raising where it is a character that XML forbids.
std::ptrdiff_t CheckedLength(const unsigned char *p, const unsigned char *end)
{
    if (*p == '\\') {
        return CheckedEscapeLength(p, end);
    }
    if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') {
        Forbidden();
    }
    if (*p == 0xEF && end - p >= 3 && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
        Forbidden();
    }
    return 1;
}

} // namespace

bool CheckJsonCharactersForXml(std::string_view json, LoadWatch &watch)
{
    // Nearly every block of an answer holds none of the bytes PlainBlock looks for.
    bool escapes = false;
    ScanByBlocks(
            json, watch, PlainBlock, [&escapes](const unsigned char *p, const unsigned char *end) {
                escapes = escapes || *p == '\\';
                return CheckedLength(p, end);
            });
    return escapes;
}

} // namespace velmora
