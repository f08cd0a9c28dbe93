// Where the https sandbox writes its authority's certificate: a file of its own at the path,
// whatever another user left there first.

#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora {

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Write(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of the test's own, removed with the object.
class Folder
{
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-ca-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            throw std::runtime_error("no temporary folder");
        }
        m_path = name.data();
    }

    ~Folder() { fs::remove_all(m_path); }

    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const fs::path &Path() const { return m_path; }

private:
    fs::path m_path;
};

// What somebody put at the path before the sandbox started.
enum class Prepared {
    LinkToAnotherFile,
    FileOfAnotherUser,
};

struct PreparedCase
{
    const char *label;
    Prepared prepared;
};

const PreparedCase kPreparedCases[] = {
        {"a symbolic link to a file the link's maker cannot write", Prepared::LinkToAnotherFile},
        {"a file another user made, which that user still reads", Prepared::FileOfAnotherUser},
};

TEST(AuthorityFileTest, WhatWasPreparedAtThePathIsReplacedAndNeverWrittenInto)
{
    constexpr const char *kUntouched = "root's own file\n";
    for (const PreparedCase &c : kPreparedCases) {
        const Folder folder;
        const fs::path caFile = folder.Path() / "sandbox-ca.pem";
        // The file whose bytes must stay: the link's target, or a second name of the prepared file
        // that its owner keeps.
        const fs::path kept = folder.Path() / "kept";
        Write(kept, kUntouched);
        if (c.prepared == Prepared::LinkToAnotherFile) {
            fs::create_symlink(kept, caFile);
        } else {
            fs::create_hard_link(kept, caFile);
            // Run as root (as the sandbox in the example is), it becomes nobody's.
            if (geteuid() == 0) {
                ASSERT_EQ(chown(caFile.c_str(), 65534, 65534), 0) << c.label;
            }
        }
        SandboxOptions options = QuietOptions();
        options.https = true;
        options.caFile = caFile.string();
        const SandboxServer sandbox(options);

        EXPECT_EQ(Read(kept), kUntouched) << c.label;
        EXPECT_FALSE(fs::is_symlink(caFile)) << c.label;
        EXPECT_FALSE(fs::equivalent(caFile, kept)) << c.label;
        EXPECT_EQ(Read(caFile), sandbox.AuthorityPem()) << c.label;
        struct stat written = {};
        ASSERT_EQ(stat(caFile.c_str(), &written), 0) << c.label;
        EXPECT_EQ(written.st_uid, geteuid()) << c.label;
        EXPECT_EQ(written.st_mode & 07777, 0644u) << c.label;
        // Nothing of the writing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2)
                << c.label;
    }
}

TEST(AuthorityFileTest, AFolderThatCannotTakeTheFileStopsTheStartNamingThePath)
{
    const Folder folder;
    const fs::path caFile = folder.Path() / "missing" / "sandbox-ca.pem";
    SandboxOptions options = QuietOptions();
    options.https = true;
    options.caFile = caFile.string();
    try {
        const SandboxServer sandbox(options);
        FAIL() << "the sandbox started without writing " << caFile;
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find(caFile.string()), std::string::npos)
                << error.what();
    }
}

} // namespace

} // namespace velmora
