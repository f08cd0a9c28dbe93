/*
 * Owns one file descriptor and closes it on destruction or Reset; ownership only moves, since
 * declaring the move constructor removes copying, and -1 means holding none.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace velmora {

// The one owner of a file descriptor: closes it when it goes.
class FileDescriptor
{
public:
    FileDescriptor() = default;

    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}

    ~FileDescriptor() { Reset(); }

    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}

    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }

    int Get() const { return m_fd; }

    bool Valid() const { return m_fd >= 0; }

    void Reset(int fd = -1)
    {
        // Any negative value counts as holding nothing, so Reset on an empty owner closes nothing.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

} // namespace velmora
