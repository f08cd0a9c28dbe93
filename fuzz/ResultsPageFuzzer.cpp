// The results page's link decisions and item blocks on arbitrary values:
// - a seller link made of any nick is recognised as that seller, nick intact;
// - any address the browser might report is decided without a crash, and the browser goes on
//   only for about:blank and http or https addresses;
// - a block built of any service values holds no "<", ">", '"' or "'" beyond the template's own.

#include "controller/LinkDecision.h"
#include "controller/ResultsPage.h"
#include "controller/SellerLink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

std::vector<std::string> SplitOnZero(std::string_view data)
{
    std::vector<std::string> parts(1);
    for (const char c : data) {
        if (c == '\0') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    parts.resize(std::max<std::size_t>(parts.size(), 7));
    return parts;
}

std::size_t CountMarkup(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return c == '<' || c == '>' || c == '"' || c == '\'';
    }));
}

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

} // namespace velmora

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    const LinkDecision seller = DecideLink(MakeSellerLink(input));
    Require(seller.command == LinkCommand::Seller && seller.nick == input);

    const LinkDecision any = DecideLink(input);
    if (any.BrowserGoesOn()) {
        Require(input == "about:blank" || IsWebAddress(input));
    }

    const std::vector<std::string> v = SplitOnZero(input);
    const Info row{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    static const std::size_t templateMarkup =
            CountMarkup(BuildItemBlock(Info{"", "", "x", "", "", "", ""}));
    Require(CountMarkup(BuildItemBlock(row)) == templateMarkup);
    return 0;
}
