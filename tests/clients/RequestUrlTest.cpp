// The request URL and sign text of every client, byte for byte, checked on the wire: each case
// sends its request to a loopback server, and the target that arrived must equal the expected
// query followed by an MD5 of the expected sign text computed by an independent implementation.

#include "tests/support/CaseNames.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ReferenceMd5.h"
#include "tests/support/SigningVectors.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {

namespace {

using SigningVectors::RequestCase;

class RequestUrlTest : public testing::TestWithParam<RequestCase>
{};

TEST_P(RequestUrlTest, SendsTheExactUrlSignedOverTheExactSignText)
{
    const RequestCase &c = GetParam();
    LoopbackServer server;
    server.SetBody("<error_response><code>25</code></error_response>");

    const std::string url = c.send(server.BaseUrl() + "/router/rest", Signing::Secret);

    const std::string expectedTarget = "/router/rest?" + c.query + ReferenceMd5Hex(c.signText);
    EXPECT_EQ(url, server.BaseUrl() + expectedTarget);
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0], expectedTarget);
}

// For a relay the client sends the same bytes without the sign pair, and no secret in any form.
TEST_P(RequestUrlTest, LeavesTheSignatureToTheRelay)
{
    const RequestCase &c = GetParam();
    LoopbackServer server;
    server.SetBody("<error_response><code>25</code></error_response>");

    const std::string url = c.send(server.BaseUrl() + "/router/rest", Signing::Relay);

    const std::string expectedTarget = "/router/rest?" + SigningVectors::UnsignedQuery(c);
    EXPECT_EQ(url, server.BaseUrl() + expectedTarget);
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0], expectedTarget);
    EXPECT_EQ(url.find(SigningVectors::kSecret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AllClients,
                         RequestUrlTest,
                         testing::ValuesIn(SigningVectors::kSigningVectors),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
