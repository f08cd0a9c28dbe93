#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace velmora {

class JsonTree;
class LoadWatch;

// The deepest nesting of objects and arrays a JSON answer may have; the gateway's answers nest
// four or five deep. Deeper answers are refused before the reader descends into them, so that no
// text, however nested, can exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Builds from a JSON answer a tree shaped as an XML answer of the same shape, so that everything
// reading answers reads both alike. The text must be one object with exactly one member, whose
// name is the document element's. Below it:
//   - an object member becomes a child element of that name holding the object's members;
//   - an array member "k":[a,b] becomes one child element <k> per entry, as XML repeats an
//     element, and an entry that is itself an array holds its own entries as elements <k>;
//   - a string becomes the element's text, a number its text exactly as written ("12.50" and
//     integers of any length keep every character), a boolean "true" or "false";
//   - null and the empty string leave the element empty.
// Read raises XmlError, saying what is wrong, for a text that is not JSON, a top that is not
// one such member, nesting deeper than kMaxJsonDepth, and a name or string that is not valid UTF-8
// or holds a character XML does not allow (NUL and control characters included, written as
// escapes or not). It reports its work to the watch, which may end it early.
//
// The tree views the reader's memory and is valid until the next Read or Release. The reader
// keeps that memory from one answer to the next while the answers are of the usual size:
// allocating it afresh for each costs more than reading a 40-item answer.
class JsonReader
{
public:
    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader &) = delete;
    JsonReader &operator=(const JsonReader &) = delete;

    JsonTree &Read(std::string_view text, LoadWatch &watch);

    // Lets the tree go; after an answer larger than kKeptAnswerBytes, with all the memory it took.
    void Release();

    static constexpr std::size_t kKeptAnswerBytes = std::size_t{64} * 1024;

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};

} // namespace velmora
