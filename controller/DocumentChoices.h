#pragma once

#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The value sent for each entry of one of the window's lists, by the entry's position; nothing
// for an entry the document leaves out, which the window hides.
using ListValues = std::vector<std::optional<std::string>>;

// How a seller link reaches the seller's shop.
enum class ShopRoute {
    LookupThenConverter, // the shop lookup by nick, then the converter by shop id
    ConverterBySellerId, // the converter by the row's seller id; no shop lookup
    AddressTemplate,     // a plain address from the document; no request
    None,                // the seller's name is no link
};

// How the keyword button reaches the marketplace's search page.
enum class KeywordRoute {
    Method,          // the keyword link method
    AddressTemplate, // a plain address from the document; no request
    None,            // the button is hidden
};

// What the configuration document decides about the window beyond its records: what a 2010
// document leaves out keeps every default, so such a document behaves as it always did.
struct DocumentChoices
{
    std::string publisherId; // api/pid, "mm_<member>_<site>_<adzone>"
    std::string adzone;      // its last number: sent wherever the affiliate nick is
    bool sellerCredit = true;
    std::string openingKeyword;
    std::string openingCategory;
    // The category id a search in all categories sends; nothing: the tree's own; empty: none.
    std::optional<std::string> allCategoriesId;
    std::optional<ListValues> sortValues;     // nothing: the window's own sort keys
    std::optional<ListValues> locationValues; // nothing: the window's own areas
    ShopRoute shopRoute = ShopRoute::LookupThenConverter;
    std::string shopAddress; // {seller_id} and {nick} filled in
    KeywordRoute keywordRoute = KeywordRoute::Method;
    std::string keywordAddress; // {keyword} and {pid} filled in
};

// Whether an extra group's enabled element switches its section off ("no").
bool SwitchedOff(std::string_view enabled);

// The adzone of a publisher id: the digits after its last "_"; empty when there are none.
std::string AdzoneOf(std::string_view publisherId);

// Maps a window list's entries through "entry=value;entry;..." (an entry alone is its own value;
// entries compare without surrounding spaces). Nothing when the mapping is empty (the window's
// own values stay); otherwise an entry that the mapping does not name has no value.
std::optional<ListValues> MapListEntries(std::string_view mapping,
                                         const std::vector<std::string> &entries);

// The place as the page shows it: a "state city" pair as state and city joined, once when both
// are the same ("浙江 温州" and "浙江温州" show alike; "上海" and "上海 上海" show once).
std::string ShownPlace(std::string_view place);

// The template with each "{name}" of the fields replaced by its value percent-encoded as a query
// value, so that no value adds a path segment, a query or a fragment; the inserted text is never
// searched again. A template without a scheme ("//host/...") gives an https address, as WithScheme
// takes the answers' links. Empty (no address, so nothing opens) when a path segment that holds a
// value would be a dot segment ("." or "..", a dot also written "%2e" in either case, as browsers
// read them, in the address or in the value as given), which would climb the template's path.
std::string
FillAddressTemplate(std::string_view addressTemplate,
                    const std::vector<std::pair<std::string_view, std::string>> &fields);

// An address without a scheme ("//host/...") as https; any other address as it is.
std::string WithScheme(std::string_view address);

// What the document says beyond the records: its publisher id and its sections' extra groups.
struct DocumentExtras
{
    std::string publisherId;
    TaobaokeItemExtra items;
    TaobaoUsersExtra users;
    TaobaoShopExtra shop;
    TaobaokeShopExtra shopLink;
    TaobaokeListurlExtra keywordLink;
};

// The choices of the document's extras; the list entries are the window's own sort orders and
// places.
DocumentChoices ReadDocumentChoices(const DocumentExtras &extras,
                                    const std::vector<std::string> &sortEntries,
                                    const std::vector<std::string> &locationEntries);

} // namespace velmora
