// In-process costs of the request pipeline: building and signing an item-search request, and
// reading a 40-item answer.

#include "clients/SignedRequest.h"
#include "clients/TaobaokeItem.h"
#include "clients/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct ItemRecords
{
    TaobaokeItemConditions conditions;
    TaobaokeItemInfo info;
    TaobaokeItemName name;
    TaobaokeItemXML xml;

    ItemRecords()
    {
        conditions.app_key = "12009127";
        conditions.app_secret = "sandbox-secret";
        conditions.nick = "velmorapub";
        conditions.keyword = "连衣裙";
        conditions.cid = "16";
        conditions.area = "江苏,浙江,上海";
        conditions.sort = "commissionNum_desc";
        conditions.page_no = "3";
        conditions.start_credit = "1heart";
        conditions.end_credit = "5goldencrown";
        TaobaokeItemTraits::FillDefaults(conditions, info, name, xml);
    }
};

void BuildAndSignItemSearchRequest(benchmark::State &state)
{
    const ItemRecords records;
    for (auto _ : state) {
        const RequestFrame frame{records.name.gateway_url,
                                 records.name.sign,
                                 records.name.app_key,
                                 records.conditions.app_key,
                                 records.conditions.app_secret};
        SignedRequest request =
                SignRequest(frame,
                            TaobaokeItemTraits::Params(records.conditions,
                                                       records.info,
                                                       records.name,
                                                       records.xml,
                                                       TaobaokeItemTraits::kFixedTimestamp));
        benchmark::DoNotOptimize(request);
    }
}

BENCHMARK(BuildAndSignItemSearchRequest);

std::string FortyItemAnswer()
{
    std::string items;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        items += "<taobaoke_item><iid>" + n
                + "</iid><title>&lt;span class=H&gt;连衣裙&lt;/span&gt; 2010新款韩版"
                  "修身长袖 "
                + n + "</title><nick>卖家" + n + "</nick><pic_url>http://127.0.0.1/pic/" + n
                + ".jpg</pic_url><price>" + n
                + "9.00</price><click_url>http://127.0.0.1/item?"
                  "id="
                + n
                + "&amp;pid=mm_10011550_0_0&amp;unid=0&amp;e=Zm9vYmFyYmF6cXV4Zm9vYmFy"
                  "</click_url><commission>1.50</commission><commission_rate>150.00"
                  "</commission_rate><commission_num>12</commission_num><commission_volume>18.00"
                  "</commission_volume></taobaoke_item>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><taobaoke_items_get_response>"
           "<taobaoke_items list=\"true\">"
            + items
            + "</taobaoke_items><total_results>5230"
              "</total_results></taobaoke_items_get_response><!--top010-->";
}

void ParseFortyItemAnswer(benchmark::State &state)
{
    const ItemRecords records;
    const std::string answer = FortyItemAnswer();
    XmlDocument document;
    ATaobaokeItemInfo rows;
    for (auto _ : state) {
        document.LoadFromText(answer);
        TaobaokeItemTraits::Clear(rows);
        TaobaokeItemTraits::Parse(document.DocumentElement(), records.info, records.xml, rows);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

BENCHMARK(ParseFortyItemAnswer);

} // namespace

BENCHMARK_MAIN();
