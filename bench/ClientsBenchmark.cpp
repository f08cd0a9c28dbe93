// In-process costs of the request pipeline and the results page: building and signing an
// item-search request, reading a 40-item answer (in XML, and today's in JSON) and a 64-category
// answer, loading answers as
// large as a transfer may bring (8 MB) made of markup that the checks before the parse skip, and
// building the page of 40 items. The answers are the files in bench/peer/answers/, which the Python
// peer (bench/peer/velmora_peer.py) reads too; --dump prints the request and the rows read instead
// of timing, for comparing the work of the two.

#include "clients/CallOutcome.h"
#include "clients/HttpClient.h"
#include "clients/SignedRequest.h"
#include "clients/TaobaoCats.h"
#include "clients/TaobaokeItem.h"
#include "clients/XmlDocument.h"
#include "common/CompilerWarnings.h"
#include "controller/ResultsPage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

namespace {

struct ItemRecords
{
    TaobaokeItemConditions conditions;
    TaobaokeItemInfo info;
    TaobaokeItemName name;
    TaobaokeItemXML xml;

    // GCC 12 at -O3 takes these std::string assignments for overlapping copies (GCC bug 105329),
    // a false -Wrestrict; nothing here overlaps.
    VELMORA_GCC_IGNORE("-Wrestrict")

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
        name.gateway_url = "http://127.0.0.1:18964/router/rest";
        FillRecordDefaults<TaobaokeItemTraits>(conditions, info, name, xml);
    }

    VELMORA_GCC_RESTORE

    SignedRequest Sign() const
    {
        return BuildSignedRequest<TaobaokeItemTraits>(
                conditions, info, name, xml, TaobaokeItemTraits::kFixedTimestamp);
    }
};

// Reads the whole file in binary mode, so the bytes are exactly as on disk, with no newline
// translation. When the file cannot be opened, it throws runtime_error naming the file; since the
// accessors below call it from a static initializer, that error comes out of the first benchmark
// or of Dump, whichever asks first.
std::string ReadAnswer(const char *file)
{
    std::ifstream in(std::string(VELMORA_PEER_ANSWERS) + "/" + file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read the answer ") + file);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The static local reads the file once, on the first call, and every later benchmark and Dump
// share that same string. Each benchmark calls this before its timed loop, so reading the file is
// never timed.
const std::string &FortyItemAnswer()
{
    static const std::string answer = ReadAnswer("items40.xml");
    return answer;
}

const std::string &FortyItemJsonAnswer()
{
    static const std::string answer = ReadAnswer("today40.json");
    return answer;
}

// The item search's records as today's configuration document fills them: flat rows of
// taobao.tbk.dg.material.optional, read from JSON.
struct TodayItemRecords
{
    TaobaokeItemConditions conditions;
    TaobaokeItemInfo info;
    TaobaokeItemName name;
    TaobaokeItemXML xml;

    // Each member of info holds the name of the JSON field that its row member is read from: a
    // row's price, for example, comes from zk_final_price. xml.taobaoke_items names the list that
    // holds the rows, result_list.
    TodayItemRecords()
    {
        conditions.format = "json";
        info.iid = "item_id";
        info.pic_url = "pict_url";
        info.price = "zk_final_price";
        info.click_url = "url";
        info.location = "provcity";
        info.seller_id = "seller_id";
        info.shop_title = "shop_title";
        xml.taobaoke_items = "result_list";
        FillRecordDefaults<TaobaokeItemTraits>(conditions, info, name, xml);
    }

    // Reads the answer as the item client does: load, check element, rows.
    CallOutcome Read(XmlDocument &document, std::string_view answer, ATaobaokeItemInfo &rows) const
    {
        // The JSON format is chosen from conditions.format. The lambda clears the rows before
        // parsing, so rows from an earlier read into the same vector never mix with this answer's
        // rows.
        return ReadServiceAnswer(document,
                                 answer,
                                 AnswerFormatOf(conditions.format),
                                 TaobaokeItemTraits::CheckElement(xml),
                                 [&] {
                                     TaobaokeItemTraits::Clear(rows);
                                     TaobaokeItemTraits::Parse(
                                             document.DocumentElement(), info, xml, rows);
                                 });
    }
};

const std::string &SixtyFourCategoryAnswer()
{
    static const std::string answer = ReadAnswer("categories64.xml");
    return answer;
}

struct CategoryRecords
{
    TaobaoCatsConditions conditions;
    TaobaoCatsInfo info;
    TaobaoCatsName name;
    TaobaoCatsXML xml;

    // Only the defaults are filled: nothing is signed with these records, and they are used only
    // to read the category answer.
    CategoryRecords() { FillRecordDefaults<TaobaoCatsTraits>(conditions, info, name, xml); }
};

void BuildAndSignItemSearchRequest(benchmark::State &state)
{
    const ItemRecords records;
    // The records are const and built outside the loop, so each iteration times only building and
    // signing.
    for (auto _ : state) {
        SignedRequest request = records.Sign();
        benchmark::DoNotOptimize(request);
    }
}

BENCHMARK(BuildAndSignItemSearchRequest);

void ParseFortyItemAnswer(benchmark::State &state)
{
    const ItemRecords records;
    const std::string &answer = FortyItemAnswer();
    XmlDocument document;
    ATaobaokeItemInfo rows;
    for (auto _ : state) {
        // The one document is reused across iterations, and LoadFromText reloads it each time. The
        // rows are cleared before each parse, so they do not pile up from one iteration to the
        // next.
        document.LoadFromText(answer);
        TaobaokeItemTraits::Clear(rows);
        TaobaokeItemTraits::Parse(document.DocumentElement(), records.info, records.xml, rows);
        benchmark::DoNotOptimize(rows);
    }
    // The throughput is iterations times the answer's size. For example, a 20,000-byte answer read
    // 1,000 times reports 20,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

BENCHMARK(ParseFortyItemAnswer);

void ParseFortyItemJsonAnswer(benchmark::State &state)
{
    const TodayItemRecords records;
    const std::string &answer = FortyItemJsonAnswer();
    XmlDocument document;
    ATaobaokeItemInfo rows;
    for (auto _ : state) {
        const CallOutcome outcome = records.Read(document, answer, rows);
        // The benchmark stops at the first read that does not succeed, and reports the outcome's
        // detail as its error instead of timing a failing path.
        if (outcome.status != CallStatus::Ok) {
            state.SkipWithError(outcome.detail.c_str());
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

BENCHMARK(ParseFortyItemJsonAnswer);

void ParseSixtyFourCategoryAnswer(benchmark::State &state)
{
    const CategoryRecords records;
    const std::string &answer = SixtyFourCategoryAnswer();
    XmlDocument document;
    ATaobaoCatsInfo rows;
    for (auto _ : state) {
        document.LoadFromText(answer);
        TaobaoCatsTraits::Clear(rows);
        TaobaoCatsTraits::Parse(document.DocumentElement(), records.info, records.xml, rows);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

BENCHMARK(ParseSixtyFourCategoryAnswer);

// An answer of kMaxBodyBytes whose element holds nothing but copies of one piece of markup.
std::string EightMegabyteAnswerOf(std::string_view piece)
{
    // The root r starts with one t element that holds text. After that it holds only copies of the
    // piece.
    constexpr std::string_view kOpen = "<r><t>x</t>";
    constexpr std::string_view kClose = "</r>";
    constexpr std::size_t kSize = HttpClient::kDefaultMaxBodyBytes;
    std::string answer(kOpen);
    // Reserving the full size once keeps the appends below from reallocating as the answer grows
    // toward 8 MB.
    answer.reserve(kSize);
    // A piece goes in only while the piece and the closing tag still fit, so the result never
    // exceeds kSize. For example, with a kSize of 30 and the 7-byte "<!---->": the size starts at
    // 11, grows to 18, then to 25, then stops because 25+7+4 exceeds 30; the close makes 29.
    while (answer.size() + piece.size() + kClose.size() <= kSize) {
        answer += piece;
    }
    answer += kClose;
    return answer;
}

void LoadLargeAnswer(benchmark::State &state, std::string_view piece)
{
    const std::string answer = EightMegabyteAnswerOf(piece);
    XmlDocument document;
    for (auto _ : state) {
        document.LoadFromText(answer);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

// Each capture loads the large answer built from one piece: first empty comments, then empty CDATA
// sections. The time is reported in milliseconds because each iteration loads about 8 MB.
BENCHMARK_CAPTURE(LoadLargeAnswer, EmptyComments, std::string_view("<!---->"))
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadLargeAnswer, CdataSections, std::string_view("<![CDATA[]]>"))
        ->Unit(benchmark::kMillisecond);

// Rows as a search of the marketplace fills them: Chinese titles, affiliate click URLs of the
// usual length, nicks, locations and badges.
PInfo FortyRows()
{
    // The vector holds 121 rows, but only the first 40 are filled; the rest keep Info's defaults.
    PInfo rows(121);
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        // The row number is spliced into several fields. For example, row 3 gets the price
        // "39.00", and its badge is s_blue_4, because i % 5 + 1 runs through 1 to 5.
        rows[static_cast<std::size_t>(i)] = Info{
                "http://img01.taobaocdn.com/bao/uploaded/i1/T1" + n
                        + "xXXXbdXXXXXXXX_!!0-item_pic.jpg",
                n + "9.00",
                "2010新款韩版修身长袖连衣裙 春装 女装 " + n + " 包邮 & 特价",
                "http://s.click.taobao.com/t_8?e=7HZ6jHSTbIQZhL0sUUyJ%2BzLA%2FhyW8TKhSLvHmQh"
                "AD8fP%2Buh7Ow%3D%3D&p=mm_10011550_0_0&n=19&u="
                        + n,
                "卖家小店" + n,
                "浙江杭州",
                "http://pics.taobaocdn.com/newrank/s_blue_" + std::to_string(i % 5 + 1) + ".gif"};
    }
    return rows;
}

void BuildFortyItemPage(benchmark::State &state)
{
    const PInfo rows = FortyRows();
    // The throughput uses the size of the page from the last iteration.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string page = BuildResultsPage(rows);
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BuildFortyItemPage);

// The request and every row read, one line each, fields separated by tabs, in the Python
// peer's order.
void Dump()
{
    // The signed request's URL is printed first, before any rows.
    std::cout << ItemRecords().Sign().url << '\n';
    XmlDocument document;
    const ItemRecords items;
    ATaobaokeItemInfo itemRows;
    document.LoadFromText(FortyItemAnswer());
    TaobaokeItemTraits::Parse(document.DocumentElement(), items.info, items.xml, itemRows);
    // Only rows with a title are printed. The rows vector may hold rows that the answer did not
    // fill.
    for (const TaobaokeItemInfo &r : itemRows) {
        if (!r.title.empty()) {
            std::cout << r.iid << '\t' << r.nick << '\t' << r.title << '\t' << r.price << '\t'
                      << r.pic_url << '\t' << r.click_url << '\t' << r.commission << '\t'
                      << r.commission_num << '\t' << r.commission_rate << '\t'
                      << r.commission_volume << '\t' << r.total_results << '\n';
        }
    }
    const TodayItemRecords todayItems;
    ATaobaokeItemInfo todayRows;
    // The document is reused for the JSON answer. The outcome is not checked here, so only the
    // rows that were read get printed.
    todayItems.Read(document, FortyItemJsonAnswer(), todayRows);
    for (const TaobaokeItemInfo &r : todayRows) {
        if (!r.title.empty()) {
            std::cout << r.iid << '\t' << r.nick << '\t' << r.title << '\t' << r.price << '\t'
                      << r.pic_url << '\t' << r.click_url << '\t' << r.commission << '\t'
                      << r.commission_num << '\t' << r.commission_rate << '\t'
                      << r.commission_volume << '\t' << r.total_results << '\t' << r.location
                      << '\t' << r.seller_id << '\t' << r.shop_title << '\n';
        }
    }
    const CategoryRecords categories;
    ATaobaoCatsInfo categoryRows;
    document.LoadFromText(SixtyFourCategoryAnswer());
    TaobaoCatsTraits::Parse(
            document.DocumentElement(), categories.info, categories.xml, categoryRows);
    for (const TaobaoCatsInfo &r : categoryRows) {
        // Category rows are printed only when they carry a cid.
        if (!r.cid.empty()) {
            std::cout << r.cid << '\t' << r.name << '\t' << r.status << '\t' << r.is_parent << '\t'
                      << r.parent_cid << '\t' << r.sort_order << '\n';
        }
    }
}

} // namespace

} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    // The dump runs only when --dump is the sole argument. Any other arguments go to the benchmark
    // library, and the program exits with 1 when the library does not recognise one of them.
    if (argc == 2 && std::strcmp(argv[1], "--dump") == 0) {
        Dump();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
