/*
 * Replaces a file by writing the text into a fresh hidden file beside it, made by mkstemp. The
 * file is given the requested mode through its descriptor, then written in full, synced and
 * closed, and finally renamed onto the path. On any failure the temporary file is unlinked and a
 * std::runtime_error naming the path is thrown.
 */
#include "sandbox/ReplacedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

[[noreturn]] void Fail(const std::string &path, int error)
{
    throw std::runtime_error("cannot write " + path + ": "
                             + std::generic_category().message(error));
}

// Loops over partial writes and retries on EINTR. A write of zero bytes counts as failure, so the
// loop cannot spin forever.
bool WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void ReplaceFile(const std::string &path, std::string_view text, unsigned mode)
{
    const std::filesystem::path target(path);
    // A path that ends in a separator, such as "certs/", has an empty file name.
    if (target.filename().empty()) {
        throw std::runtime_error("cannot write " + path + ": it names a folder, not a file");
    }
    // Appended piece by piece: GCC 12 at -O3 takes `"." + name` for an overlapping copy.
    std::string hidden(".");
    // "ca.pem" becomes ".ca.pem.XXXXXX" in the same folder, so the later rename stays on one file
    // system.
    hidden.append(target.filename().string()).append(".XXXXXX");
    const std::string pattern = (target.parent_path() / hidden).string();
    // mkstemp rewrites the Xs in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        Fail(path, errno);
    }
    const std::string temporary(name.data());
    // mkstemp makes the file 0600; the mode asked for is set on our own descriptor, never by name.
    const bool written = fchmod(descriptor, static_cast<mode_t>(mode)) == 0
            && WriteAll(descriptor, text) && fsync(descriptor) == 0;
    // errno is saved before close, which may overwrite it. If the writes succeeded but close
    // failed, close's own errno is reported.
    const int writeError = errno;
    const bool closed = close(descriptor) == 0;
    if (!written || !closed) {
        unlink(temporary.c_str());
        Fail(path, written ? errno : writeError);
    }
    // rename swaps the new file in for whatever the path named. If the rename fails, the temporary
    // file is removed so none is left behind.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        Fail(path, renameError);
    }
}

} // namespace velmora
