// Feeds arbitrary bytes to the configuration reader as the publisher's document, then loads
// every section into fresh records.

#include "clients/Records.h"
#include "config/XMLData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TXMLData reader;
    std::string key;
    std::string secret;
    reader.ReadKeys(std::string_view(reinterpret_cast<const char *>(data), size), key, secret);
    Records<TaobaokeItemTraits> item;
    Records<TaobaoUsersTraits> users;
    Records<TaobaoCatsTraits> categories;
    Records<TaobaoShopTraits> shop;
    Records<TaobaokeShopTraits> shopLink;
    Records<TaobaokeListurlTraits> keywordLink;
    reader.Load(item);
    reader.Load(users);
    reader.Load(categories);
    reader.Load(shop);
    reader.Load(shopLink);
    reader.Load(keywordLink);
    return 0;
}
