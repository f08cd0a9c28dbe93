// How the sandbox meets its clients: the port it takes alone.

#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velmora {

namespace {

TEST(ListeningTest, ASecondServerOnATakenPortFailsNamingThePort)
{
    const SandboxServer first(QuietOptions());
    SandboxOptions second = QuietOptions();
    second.port = first.Port();
    try {
        const SandboxServer sharing(second);
        FAIL() << "a second server listens on port " << first.Port();
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "port " + std::to_string(first.Port())
                          + " is taken: another program listens there");
    }
    // The first one still has the port to itself.
    EXPECT_EQ(RawGet(first, "/").status, 200);
}

} // namespace

} // namespace velmora
