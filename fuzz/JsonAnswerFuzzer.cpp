// Feeds arbitrary bytes as a JSON answer through the steps of a real item search: load, look for
// the check element, parse the rows through names that are paths. Whatever the reader accepts must
// be JSON to an independent parser (nlohmann::json).

#include "clients/CallOutcome.h"
#include "clients/TaobaokeItem.h"
#include "clients/XmlDocument.h"

#include <algorithm>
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

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text with every run of digits outside strings cut to 15 digits, and every exponent's to 2.
// nlohmann::json refuses a number beyond a double's range (1E400, or 400 digits), which JSON's
// grammar allows and the reader keeps as the text it is; cut so, every number is within range and
// the grammar alone is compared (a cut run is still a run of digits, of two or more if it was).
std::string WithBoundedNumbers(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size()) {
                out += json[++i];
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (!IsDigit(c)) {
            inString = c == '"';
            out += c;
            continue;
        }
        const char before = i > 0 ? json[i - 1] : ' ';
        const char twoBefore = i > 1 ? json[i - 2] : ' ';
        const bool exponent = before == 'e' || before == 'E'
                || ((before == '+' || before == '-') && (twoBefore == 'e' || twoBefore == 'E'));
        const std::size_t keep = exponent ? 2 : 15;
        std::size_t end = i;
        while (end < json.size() && IsDigit(json[end])) {
            ++end;
        }
        out.append(json.substr(i, std::min(end - i, keep)));
        i = end - 1;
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
        && !nlohmann::json::accept(WithBoundedNumbers(body))) {
        std::abort();
    }
    return 0;
}
