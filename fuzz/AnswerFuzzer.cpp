// Feeds arbitrary bytes to one client as the gateway's answer, through the same steps as a real
// call: load, look for the check element, parse the rows. The client is chosen at build time.

#include VELMORA_FUZZ_CLIENT_HEADER

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static VELMORA_FUZZ_CLIENT *const client = [] {
        auto *prepared = new VELMORA_FUZZ_CLIENT;
        prepared->FillDefaults();
        return prepared;
    }();
    client->ReadAnswer(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
