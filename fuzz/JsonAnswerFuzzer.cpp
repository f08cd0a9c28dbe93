// Feeds arbitrary bytes as a JSON answer through the steps of a real item search: load, look for
// the check element, parse the rows through names that are paths. Whatever the reader accepts must
// be JSON to an independent parser (nlohmann::json).

#include "clients/CallOutcome.h"
#include "clients/TaobaokeItem.h"
#include "clients/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

namespace velmora {} // namespace velmora

using namespace velmora;

namespace {

struct NestedSearch
{
    TaobaokeItemConditions conditions;
    TaobaokeItemInfo info;
    TaobaokeItemName name;
    TaobaokeItemXML xml;

    NestedSearch()
    {
        info.iid = "item_id";
        info.title = "item_basic_info/title";
        info.price = "price_promotion_info/zk_final_price";
        info.pic_url = "item_basic_info/pict_url";
        info.location = "item_basic_info/provcity";
        xml.taobaoke_items = "result_list";
        FillRecordDefaults<TaobaokeItemTraits>(conditions, info, name, xml);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const NestedSearch search;
    static ATaobaokeItemInfo rows;
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    XmlDocument document;
    ReadServiceAnswer(
            document, body, AnswerFormat::Json, TaobaokeItemTraits::CheckElement(search.xml), [&] {
                TaobaokeItemTraits::Clear(rows);
                TaobaokeItemTraits::Parse(
                        document.DocumentElement(), search.info, search.xml, rows);
            });
    // An answer opening with markup was read as XML above; the JSON reader alone is checked here.
    bool accepted = true;
    try {
        document.LoadFromJson(body);
    } catch (const XmlError &) {
        accepted = false;
    }
    if (accepted && !nlohmann::json::accept(body)) {
        std::abort();
    }
    return 0;
}
