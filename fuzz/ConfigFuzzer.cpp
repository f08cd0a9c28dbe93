// Feeds arbitrary bytes to the configuration reader as the publisher's document, then loads
// every section into fresh records.

#include "config/XMLData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

namespace {

template <class Client, class Load>
void LoadInto(TXMLData &reader, Load load)
{
    typename Client::Conditions conditions;
    typename Client::Info info;
    typename Client::Name name;
    typename Client::XML xml;
    (reader.*load)(conditions, info, name, xml);
}

} // namespace

} // namespace velmora

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TXMLData reader;
    std::string key;
    std::string secret;
    reader.ReadKeys(std::string_view(reinterpret_cast<const char *>(data), size), key, secret);
    LoadInto<TTaobaokeItem>(reader, &TXMLData::LoadTaobaokeItem);
    LoadInto<TTaobaoUsers>(reader, &TXMLData::LoadTaobaoUsers);
    LoadInto<TTaobaoCats>(reader, &TXMLData::LoadTaobaoCats);
    LoadInto<TTaobaoShop>(reader, &TXMLData::LoadTaobaoShop);
    LoadInto<TTaobaokeShop>(reader, &TXMLData::LoadTaobaokeShop);
    LoadInto<TTaobaokeListurl>(reader, &TXMLData::LoadTaobaokeListurl);
    return 0;
}
