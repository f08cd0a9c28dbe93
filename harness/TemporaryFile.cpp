/*
 * Creates a uniquely named file in $TMPDIR or /tmp, writes the given text into it, and deletes it
 * in the destructor. Text rereads the whole file each time.
 */
#include "harness/TemporaryFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora {

TemporaryFile::TemporaryFile(const std::string &text)
{
    const char *folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/velmora-XXXXXX";
    // mkstemp replaces the XXXXXX in place and creates the file. The descriptor is then closed,
    // and the file is reopened by name for writing.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot make a temporary file like " + pattern);
    }
    close(fd);
    m_path = pattern;
    std::ofstream(m_path, std::ios::binary) << text;
}

TemporaryFile::~TemporaryFile()
{
    std::remove(m_path.c_str());
}

std::string TemporaryFile::Text() const
{
    std::ifstream file(m_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace velmora
