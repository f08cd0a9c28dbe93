#pragma once

#include <string>

namespace velmora {

// A file in the temporary folder ($TMPDIR, else /tmp) holding the text, removed with the object.
// Raises std::runtime_error when it cannot be made.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string &text = {});
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::string &Path() const { return m_path; }

    // What the file holds now.
    std::string Text() const;

private:
    std::string m_path;
};

} // namespace velmora
