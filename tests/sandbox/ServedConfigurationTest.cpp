#include "clients/XmlDocument.h"
#include "common/CompilerWarnings.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/SandboxServer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

namespace {

using Leaves = std::map<std::string, std::string>;

// Every element whose text reads (no child elements) below the document element, by its path
// from there.
void CollectLeaves(const XmlNode &node, const std::string &path, Leaves &leaves)
{
    try {
        const std::string text = node.Text();
        EXPECT_FALSE(leaves.contains(path)) << "repeated: " << path;
        leaves[path] = text;
        return;
    } catch (const XmlError &) {
        // It holds elements: go down.
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        const XmlNode child = node.Child(i);
        CollectLeaves(child, path.empty() ? child.Name() : path + "/" + child.Name(), leaves);
    }
}

// GCC 12 at -O3 takes these std::string concatenations for overlapping copies (GCC bug
// 105329), a false -Wrestrict; nothing here overlaps.
VELMORA_GCC_IGNORE("-Wrestrict")

Leaves ServedLeaves(const SandboxServer &sandbox)
{
    const RawAnswer answer = RawGet(sandbox, "/" + sandbox.ConfigPath());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/xml;charset=UTF-8");
    XmlDocument document;
    document.LoadFromText(answer.body);
    EXPECT_EQ(document.DocumentElement().Name(), "config");
    Leaves leaves;
    CollectLeaves(document.DocumentElement(), "", leaves);
    return leaves;
}

VELMORA_GCC_RESTORE

// The template's leaves with the sandbox's key, secret and gateway in place of the placeholders.
Leaves ExpectedLeaves(const SandboxServer &sandbox)
{
    XmlDocument document;
    document.LoadFromText(ConfigTemplate());
    Leaves leaves;
    CollectLeaves(document.DocumentElement(), "", leaves);
    const std::pair<std::string_view, std::string> placeholders[] = {
            {"@APP_KEY@", sandbox.AppKey()},
            {"@APP_SECRET@", sandbox.AppSecret()},
            {"@GATEWAY_URL@", sandbox.GatewayUrl()},
    };
    for (auto &[path, text] : leaves) {
        for (const auto &[placeholder, value] : placeholders) {
            if (text == placeholder) {
                text = value;
            }
        }
    }
    return leaves;
}

// The sandbox serves the publisher's template, every element of it, with its own credentials
// (escaped as XML text) and gateway.
TEST(ServedConfigurationTest, HoldsEveryElementOfTheTemplateWithTheseCredentials)
{
    SandboxOptions options = QuietOptions();
    options.appKey = "21&7";
    options.appSecret = "<secret>";
    const SandboxServer sandbox(options);
    EXPECT_EQ(ServedLeaves(sandbox), ExpectedLeaves(sandbox));
}

// The partial fault keeps the key, the secret and, of every section, the gateway alone.
TEST(ServedConfigurationTest, ThePartialDocumentKeepsOnlyEachSectionsGateway)
{
    SandboxOptions options = QuietOptions();
    options.faults.config = SandboxFaults::Config::Partial;
    const SandboxServer sandbox(options);
    Leaves expected;
    for (const auto &[path, value] : ExpectedLeaves(sandbox)) {
        if (path.starts_with("api/") || path.ends_with("/name/http")) {
            expected[path] = value;
        }
    }
    ASSERT_EQ(expected.size(), 8u) << "the key, the secret and six gateways";
    EXPECT_EQ(ServedLeaves(sandbox), expected);
}

} // namespace

} // namespace velmora
