/*
 * Checks the seller-link round trip and how addresses are classified. MakeSellerLink
 * percent-encodes every byte of a nick, and of an optional seller id, after a fixed prefix.
 * DecideLink and SellerFromLink read such an address back, and SellerLinkBytes must give its
 * length exactly. DecideLink also sorts any address into one LinkCommand, and BrowserGoesOn tells
 * whether the browser is left to load it. IsWebAddress accepts only the http and https schemes.
 */
#include "controller/LinkDecision.h"
#include "controller/SellerLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {

namespace {

// Nicks that a host name would lose: upper case, Chinese, spaces and URL syntax.
const char *const kNicks[] = {"abc",    "Abc",   "张三",   "a b",      "a/b",  "a&b=c",
                              "a?b",    "a#b",   "100%",   "%41",      "a+b",  "a.b",
                              "..",     ".",     "x'y\"z", "<script>", "tb_1", "王 小/明&?#%",
                              "😀smile", "a%2Fb", "-",      "~user"};

TEST(SellerLinkTest, EveryByteIsPercentEncodedInUpperCaseHex)
{
    // Each byte becomes %XX even when it needs no escaping: 'a' is byte 0x61, so it gives %61.
    EXPECT_EQ(MakeSellerLink("abc"), "http://velmora-seller/?nick=%61%62%63");
    // A UTF-8 character is escaped byte by byte, three escapes here, not as one code point.
    EXPECT_EQ(MakeSellerLink("张"), "http://velmora-seller/?nick=%E5%BC%A0");
    // An empty nick leaves only the prefix and the parameter name, with nothing after the equals
    // sign.
    EXPECT_EQ(MakeSellerLink(""), "http://velmora-seller/?nick=");
}

TEST(SellerLinkTest, EveryNickComesBackExactly)
{
    for (const std::string nick : kNicks) {
        SCOPED_TRACE(nick);
        // The nick must survive encoding and decoding byte for byte, including the '%', '+', '#',
        // '&' and spaces that a looser decoder would alter.
        const LinkDecision decision = DecideLink(MakeSellerLink(nick));
        EXPECT_EQ(decision.command, LinkCommand::Seller);
        EXPECT_EQ(decision.nick, nick);
        // A seller link is handled by the program itself, and the browser does not go on to load
        // it.
        EXPECT_FALSE(decision.BrowserGoesOn());
    }
}

// A nick holding the separator's own text cannot be taken for a seller id: every byte is escaped.
TEST(SellerLinkTest, TheSellerIdComesBackWithTheNick)
{
    for (const std::string nick : kNicks) {
        // The second id holds the separator's own text and the third is multi-byte, so the id has
        // to be escaped just like the nick.
        for (const std::string sellerId : {"2200791371", "&seller_id=1", "张"}) {
            SCOPED_TRACE(nick + " / " + sellerId);
            const LinkDecision decision = DecideLink(MakeSellerLink(nick, sellerId));
            EXPECT_EQ(decision.command, LinkCommand::Seller);
            EXPECT_EQ(decision.nick, nick);
            EXPECT_EQ(decision.sellerId, sellerId);
            // SellerLinkBytes must match the built link's length exactly for every pair, with an
            // id and without one.
            EXPECT_EQ(SellerLinkBytes(nick, sellerId), MakeSellerLink(nick, sellerId).size());
        }
        EXPECT_EQ(SellerLinkBytes(nick), MakeSellerLink(nick).size());
    }
    // Passed in as a nick, the separator text is escaped, so the decoded nick keeps it and no id
    // is found.
    const LinkDecision withSeparator = DecideLink(MakeSellerLink("a&seller_id=9"));
    EXPECT_EQ(withSeparator.nick, "a&seller_id=9");
    EXPECT_EQ(withSeparator.sellerId, "");
}

TEST(SellerLinkTest, CharactersTheBrowserMadePlainAreKept)
{
    struct Case
    {
        const char *address;
        const char *nick;
    };

    // These are addresses as a browser may hand them back: plain ASCII, lowercase hex and partial
    // escapes. A '+' stays a plus rather than becoming a space, and a '%' without two hex digits
    // after it is kept as it is, as in "%zz%4".
    for (const Case &c : {Case{"http://velmora-seller/?nick=abc", "abc"},
                          Case{"http://velmora-seller/?nick=%E5%BC%A0a%20b", "张a b"},
                          Case{"http://velmora-seller/?nick=%e5%bc%a0", "张"},
                          Case{"http://velmora-seller/?nick=a+b", "a+b"},
                          Case{"http://velmora-seller/?nick=100%", "100%"},
                          Case{"http://velmora-seller/?nick=%zz%4", "%zz%4"},
                          Case{"http://velmora-seller/?nick=", ""}}) {
        SCOPED_TRACE(c.address);
        const auto seller = SellerFromLink(c.address);
        ASSERT_TRUE(seller);
        EXPECT_EQ(seller->nick, std::string(c.nick));
        EXPECT_EQ(seller->sellerId, "");
    }
    // Another host, or a parameter named other than nick, yields no seller.
    EXPECT_FALSE(SellerFromLink("http://abc/"));
    EXPECT_FALSE(SellerFromLink("http://velmora-seller/?nic=abc"));
}

TEST(LinkDecisionTest, DecidesByTheWholeAddress)
{
    struct Case
    {
        LinkCommand command;
        bool browserGoesOn;
        std::vector<const char *> addresses;
    };

    // Only the exact blank page goes on in the browser. "about:blank#x", the schemes that are not
    // web schemes and the empty address are all ignored.
    const Case cases[] = {
            {LinkCommand::Blank, true, {"about:blank"}},
            {LinkCommand::Previous, false, {"http://back/"}},
            {LinkCommand::Next, false, {"http://next/"}},
            {LinkCommand::Seller, false, {"http://velmora-seller/?nick=%61"}},
            // An item link shorter than 100 characters is still an item, never a nick lookup.
            {LinkCommand::Item,
             true,
             {"http://abc/",
              "http://s.click.example/t?e=1",
              "https://s.click.example/t?e=1",
              "HTTPS://S.CLICK.EXAMPLE/"}},
            {LinkCommand::Ignore,
             false,
             {"javascript:alert(1)",
              "file:///etc/passwd",
              "ftp://example.com/x",
              "about:blank#x",
              ""}},
    };
    for (const Case &c : cases) {
        for (const char *address : c.addresses) {
            SCOPED_TRACE(address);
            const LinkDecision decision = DecideLink(address);
            EXPECT_EQ(decision.command, c.command);
            EXPECT_EQ(decision.BrowserGoesOn(), c.browserGoesOn);
        }
    }
    const std::string longItem = "http://s.click.example/t?e=" + std::string(120, 'x');
    // Length never turns an item link into anything else: this one is 27 + 120 = 147 characters
    // and is still an Item.
    EXPECT_EQ(DecideLink(longItem).command, LinkCommand::Item);
    const std::string longNick(60, 'n');
    // A 60-byte nick still decodes in full.
    EXPECT_EQ(DecideLink(MakeSellerLink(longNick)).nick, longNick);
}

TEST(LinkDecisionTest, OnlyHttpAndHttpsAreWebAddresses)
{
    // The scheme match ignores case, as "Http" shows, but the scheme must be exactly http or
    // https, so "httpx" fails.
    EXPECT_TRUE(IsWebAddress("http://example.com/"));
    EXPECT_TRUE(IsWebAddress("https://example.com/"));
    EXPECT_TRUE(IsWebAddress("Http://example.com/"));
    EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("httpx://example.com/"));
    EXPECT_FALSE(IsWebAddress("/relative"));
    EXPECT_FALSE(IsWebAddress(""));
}

} // namespace

} // namespace velmora
