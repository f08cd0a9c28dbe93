// Feeds arbitrary bytes as a JSON answer through the steps of a real item search: load, look for
// the check element, parse the rows through names that are paths. Whatever the reader accepts must
// be JSON to an independent parser (nlohmann::json).

#include "clients/CallOutcome.h"
#include "clients/TaobaokeItem.h"
#include "clients/XmlDocument.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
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

// The text with every number's exponent made 0, strings left as they are. nlohmann::json refuses
// a number beyond a double's range (1E400), which JSON's grammar allows and the reader keeps as
// the text it is; with the exponents gone, the grammar alone is compared.
std::string WithoutExponents(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        out += c;
        if (inString) {
            if (c == '\\' && i + 1 < json.size()) {
                out += json[++i];
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if ((c == 'e' || c == 'E') && i > 0
                   && std::isdigit(static_cast<unsigned char>(json[i - 1]))) {
            std::size_t next = i + 1;
            if (next < json.size() && (json[next] == '+' || json[next] == '-')) {
                out += json[next++];
            }
            std::size_t digits = next;
            while (digits < json.size() && std::isdigit(static_cast<unsigned char>(json[digits]))) {
                ++digits;
            }
            if (digits > next) {
                out += '0';
            }
            i = digits - 1;
        }
    }
    return out;
}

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
    if (accepted && !nlohmann::json::accept(body)
        && !nlohmann::json::accept(WithoutExponents(body))) {
        std::abort();
    }
    return 0;
}
