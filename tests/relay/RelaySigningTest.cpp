// The relay signs byte for byte what a program holding the secret signs: every signing vector of
// the clients, sent unsigned through a relay, reaches the gateway as the client would have sent
// it signed.

#include "tests/relay/RelayFixture.h"
#include "tests/support/ReferenceMd5.h"
#include "tests/support/SigningVectors.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {

namespace {

using SigningVectors::RequestCase;

// The cases that rename a parameter need the private document to name it so too.
const std::map<std::string, std::pair<std::string, std::string>> kRenames{
        {"item_category_only_with_renamed_start_price", {"<s_price>lowprice</s_price>", {}}},
        {"shop_desc_bulletin_and_renamed_nick", {{}, "<nick>seller</nick>"}},
};

class RelaySigningTest : public testing::TestWithParam<RequestCase>
{};

TEST_P(RelaySigningTest, ForwardsTheBytesTheClientWouldSign)
{
    const RequestCase &c = GetParam();
    LoopbackServer gateway;
    gateway.SetBody("<error_response><code>25</code></error_response>");
    const auto renames = kRenames.find(c.name);
    const auto [itemNames, shopNames] =
            renames == kRenames.end() ? std::pair<std::string, std::string>{} : renames->second;
    const RelayServer relay(
            RelayFixture::PrivateDocument(gateway.BaseUrl() + "/router/rest", itemNames, shopNames),
            RelayFixture::TestSettings());

    c.send(relay.Url() + "router/rest", Signing::Relay);

    ASSERT_EQ(gateway.Targets().size(), 1u);
    EXPECT_EQ(gateway.Targets()[0], "/router/rest?" + c.query + ReferenceMd5Hex(c.signText));
}

INSTANTIATE_TEST_SUITE_P(AllClients,
                         RelaySigningTest,
                         testing::ValuesIn(SigningVectors::kSigningVectors),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
