# Writes a C++ source whose function returns the bytes of a file, so that a program carries the
# file's text and needs no path to it once installed.
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<the file's name, for a comment>
#         -DHEADER=<header declaring the function> -DFUNCTION=<function> -P EmbedText.cmake
foreach(variable INPUT OUTPUT NAME HEADER FUNCTION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "EmbedText.cmake needs -D${variable}=...")
    endif()
endforeach()

file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" length)
# Every byte as a \x escape, 32 to a line: no character of the file can end the literal early.
set(literal "        \"\"\n")
set(offset 0)
while(offset LESS length)
    string(SUBSTRING "${bytes}" ${offset} 64 chunk)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
    string(APPEND literal "        \"${chunk}\"\n")
    math(EXPR offset "${offset} + 64")
endwhile()

file(WRITE "${OUTPUT}.tmp" "// Made at build time from ${NAME}; edit that file, not this one.

#include \"${HEADER}\"

namespace velmora {

namespace {

constexpr char kText[] =
${literal};

} // namespace

std::string_view ${FUNCTION}()
{
    return {kText, sizeof kText - 1};
}

} // namespace velmora
")
# An unchanged source is left as it is, so that nothing is compiled again for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
