// What a search costs beyond its two HTTP requests. Against the sandbox marketplace on loopback,
// each iteration runs one search through the main window's logic with a fake window, from the
// search button to the results page handed to the window, and the same two GETs (the item search
// and the seller lookup, with the URLs the clients build) with plain libcurl. The argument is the
// latency the sandbox adds to every gateway answer, in milliseconds: 0 (loopback), 20 (a near
// server) and 100 (a far one). The same against today's gateway with today's document, where a
// search is one GET, the item search: there is no seller lookup.
//
// The sandbox stands in for a gateway on another machine, so its threads run on a processor of
// their own (when there are two or more; sandbox_cpu says which, -1 none), and the program and the
// raw requests run wherever the scheduler puts them. When it shared every processor, the thread
// that serves a connection followed the thread that asked (a socket's wake-up pulls the woken
// thread to the waker's processor): the window's worker and the raw requests were served on
// different processors, and on a virtual machine whose processors' speed differs from moment to
// moment (the same loop took 0.11 s on one and 0.18 s on the other), which of them was the faster
// moved the ratio more than the program's own work did.
//
// Beside it: the bytes one search's two answers take on the wire, compressed as the program asks
// for them and not; and a search that follows another over https, where every new connection
// costs its handshakes (200 ms added to each) besides the 100 ms before each answer, so that it
// costs its two answers' latency only when both clients keep their connections.
//
// And start-up through the window's logic at 100 ms before every answer (the configuration
// document's too), to the first results page, on both gateways.

#include "bench/SandboxProcessor.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "config/XMLData.h"
#include "controller/DocumentChoices.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "harness/FakeWindowView.h"
#include "harness/TemporaryFile.h"
#include "sandbox/SandboxServer.h"

#include <curl/curl.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// A fake window that notes when the results page arrives and keeps no history.
class TimingWindowView : public FakeWindowView
{
public:
    void ShowPage(const std::string &html) override
    {
        if (html != EmptyResultsPage()) {
            pageShownAt = Clock::now();
            pageSize = html.size();
        }
    }

    void SetCaption(const std::string &) override {}

    Clock::time_point pageShownAt{};
    std::size_t pageSize = 0;
};

struct CurlDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

std::size_t Append(char *data, std::size_t size, std::size_t count, void *body)
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

// The GETs of a search, each on its own libcurl handle that keeps its connection, as each client
// does.
class RawRequests
{
public:
    explicit RawRequests(std::vector<std::string> urls)
        : m_urls(std::move(urls))
    {
        for (std::size_t i = 0; i < m_urls.size(); ++i) {
            m_handles.emplace_back(curl_easy_init());
        }
    }

    // Both bodies' sizes; throws when a GET fails.
    std::size_t Run()
    {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < m_urls.size(); ++i) {
            CURL *curl = m_handles[i].get();
            m_body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, m_urls[i].c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_body);
            curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
            // Compressed, as the program's clients ask for their answers.
            curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
            if (curl_easy_perform(curl) != CURLE_OK) {
                throw std::runtime_error("a raw request failed");
            }
            bytes += m_body.size();
        }
        return bytes;
    }

private:
    std::vector<std::string> m_urls;
    std::vector<std::unique_ptr<CURL, CurlDeleter>> m_handles;
    std::string m_body;
};

// The URLs of the first page of all categories and of its sellers, as the clients build them
// from the sandbox's configuration document; the same records the window's logic uses.
std::vector<std::string> SearchUrls(const SandboxServer &sandbox)
{
    TXMLData config;
    Records<TaobaokeItemTraits> itemRecords;
    [[maybe_unused]] auto &[itemConditions, itemInfo, itemName, itemXml, itemExtra] = itemRecords;
    if (config.LoadKeys(sandbox.ConfigUrl(), itemConditions.app_key, itemConditions.app_secret)
        != 1) {
        throw std::runtime_error("no configuration");
    }
    config.Load(itemRecords);
    itemConditions.nick = "velmorapub";
    itemConditions.cid = "0";
    itemConditions.start_credit = "1heart";
    itemConditions.end_credit = "5goldencrown";
    itemConditions.sort = "commissionNum_desc";
    itemConditions.page_no = "1";
    TTaobaokeItem items;
    const ATaobaokeItemInfo *rows = nullptr;
    if (items.Query(itemConditions, itemInfo, itemName, itemXml, rows) != 1) {
        throw std::runtime_error("the item search failed");
    }

    Records<TaobaoUsersTraits> usersRecords;
    [[maybe_unused]] auto &[usersConditions, usersInfo, usersName, usersXml, usersExtra] =
            usersRecords;
    usersConditions.app_key = itemConditions.app_key;
    usersConditions.app_secret = itemConditions.app_secret;
    config.Load(usersRecords);
    for (std::size_t i = 0; i < 40 && !(*rows)[i].nick.empty(); ++i) {
        usersConditions.nicks += (*rows)[i].nick + ",";
    }
    TTaobaoUsers users;
    const ATaobaoUsersInfo *members = nullptr;
    if (users.Query(usersConditions, usersInfo, usersName, usersXml, members) != 1) {
        throw std::runtime_error("the seller lookup failed");
    }
    return {items.BuildRequestUrl(), users.BuildRequestUrl()};
}

// The URL of the opening search on today's gateway, as the window sends it with today's
// document: the document's opening keyword under the publisher's adzone, in all categories as the
// document says such a search goes (no category today), no credit, no order.
std::vector<std::string> TodaySearchUrls(const SandboxServer &sandbox)
{
    TXMLData config;
    Records<TaobaokeItemTraits> records;
    if (config.LoadKeys(
                sandbox.ConfigUrl(), records.conditions.app_key, records.conditions.app_secret)
        != 1) {
        throw std::runtime_error("no configuration");
    }
    config.Load(records);
    records.conditions.nick = AdzoneOf(config.PublisherId());
    records.conditions.keyword = records.extra.opening_keyword;
    DocumentExtras extras;
    extras.items = records.extra;
    records.conditions.cid = ReadDocumentChoices(extras, {}, {}).allCategoriesId.value_or("0");
    records.conditions.page_no = "1";
    TTaobaokeItem items;
    const ATaobaokeItemInfo *rows = nullptr;
    if (items.Query(records, rows) != 1) {
        throw std::runtime_error("the item search failed");
    }
    return {items.BuildRequestUrl()};
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The deployment of a build for the sandbox.
Deployment SandboxDeployment(const SandboxServer &sandbox)
{
    return Deployment{sandbox.SiteRoot(),
                      sandbox.ConfigPath(),
                      "velmorapub",
                      "80726415",
                      sandbox.SiteRoot(),
                      sandbox.RankImageBase()};
}

void MeasureSearchOverhead(benchmark::State &state, Dialect dialect)
{
    SandboxOptions options;
    options.logRequests = false;
    options.dialect = dialect;
    options.faults.addedLatency = std::chrono::milliseconds(state.range(0));
    const std::optional<int> sandboxProcessor = ProcessorForSandbox();
    const std::unique_ptr<const SandboxServer> started = [&] {
        const ThreadsStartedOn bound(sandboxProcessor);
        return std::make_unique<const SandboxServer>(options);
    }();
    const SandboxServer &sandbox = *started;
    RawRequests raw(dialect == Dialect::Today ? TodaySearchUrls(sandbox) : SearchUrls(sandbox));

    TimingWindowView view;
    TForm1 form(view, SandboxDeployment(sandbox));
    form.FormCreate();
    const auto idle = [&] {
        return !form.IsSearching() && view.controlsEnabled;
    };
    view.PumpUntil(idle);
    raw.Run();

    double controllerMs = 0;
    double rawMs = 0;
    bool controllerFirst = true;
    for (auto _ : state) {
        const auto runController = [&] {
            view.pageShownAt = {};
            const Clock::time_point start = Clock::now();
            form.Button1Click();
            if (!view.PumpUntil(idle) || view.pageShownAt == Clock::time_point{}) {
                state.SkipWithError("the search showed no results page");
            }
            return Milliseconds(view.pageShownAt - start);
        };
        const auto runRaw = [&] {
            const Clock::time_point start = Clock::now();
            raw.Run();
            return Milliseconds(Clock::now() - start);
        };
        // Alternating the order keeps either side from always following the other.
        double controller = 0;
        double rawPair = 0;
        if (controllerFirst) {
            controller = runController();
            rawPair = runRaw();
        } else {
            rawPair = runRaw();
            controller = runController();
        }
        controllerFirst = !controllerFirst;
        controllerMs += controller;
        rawMs += rawPair;
        state.SetIterationTime(controller / 1000.0);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["search_ms"] = controllerMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["ratio"] = rawMs > 0 ? controllerMs / rawMs : 0;
    state.counters["page_bytes"] = static_cast<double>(view.pageSize);
    state.counters["sandbox_cpu"] = sandboxProcessor.value_or(-1);
}

void SearchOverhead(benchmark::State &state)
{
    MeasureSearchOverhead(state, Dialect::Of2010);
}

void TodaySearchOverhead(benchmark::State &state)
{
    MeasureSearchOverhead(state, Dialect::Today);
}

// Start-up through the window's logic, from its construction to the first results page handed to
// the window, every gateway answer and the configuration document taking the added latency: the
// answers that must follow one another (2010: document, item search, seller lookup; today:
// document, item search) set its floor; the top-level categories need not add to it.
void MeasureStartUp(benchmark::State &state, Dialect dialect)
{
    SandboxOptions options;
    options.logRequests = false;
    options.dialect = dialect;
    options.faults.everyAnswerLatency = std::chrono::milliseconds(state.range(0));
    const std::optional<int> sandboxProcessor = ProcessorForSandbox();
    const std::unique_ptr<const SandboxServer> started = [&] {
        const ThreadsStartedOn bound(sandboxProcessor);
        return std::make_unique<const SandboxServer>(options);
    }();
    double totalMs = 0;
    for (auto _ : state) {
        TimingWindowView view;
        const Clock::time_point start = Clock::now();
        TForm1 form(view, SandboxDeployment(*started));
        form.FormCreate();
        if (!view.PumpUntil([&] { return !form.IsSearching() && view.controlsEnabled; })
            || view.pageShownAt == Clock::time_point{}) {
            state.SkipWithError("the start-up showed no results page");
            break;
        }
        const double ms = Milliseconds(view.pageShownAt - start);
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["startup_ms"] = totalMs / static_cast<double>(state.iterations());
}

void StartUp(benchmark::State &state)
{
    MeasureStartUp(state, Dialect::Of2010);
}

void TodayStartUp(benchmark::State &state)
{
    MeasureStartUp(state, Dialect::Today);
}

// The bytes of one answer on the wire: its header and its body as it travelled, compressed when
// asked for compression. Throws when the GET fails.
struct WireSize
{
    std::size_t bytes = 0;
    std::string body; // decoded
};

WireSize GetOnTheWire(const std::string &url, bool compressed)
{
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    CURL *curl = handle.get();
    WireSize size;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &size.body);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (compressed) {
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    }
    if (curl_easy_perform(curl) != CURLE_OK) {
        throw std::runtime_error("a request failed");
    }
    curl_off_t body = 0;
    long header = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &body);
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &header);
    size.bytes = static_cast<std::size_t>(body) + static_cast<std::size_t>(header);
    return size;
}

// The item search and the seller lookup of the first page, each answer's header and body as
// received, with and without compression. One iteration: the figures are sizes, not times.
void SearchWireBytes(benchmark::State &state)
{
    SandboxOptions options;
    options.logRequests = false;
    const SandboxServer sandbox(options);
    const std::vector<std::string> urls = SearchUrls(sandbox);
    std::size_t plain = 0;
    std::size_t compressed = 0;
    for (auto _ : state) {
        plain = 0;
        compressed = 0;
        for (const std::string &url : urls) {
            const WireSize asIs = GetOnTheWire(url, false);
            const WireSize gzip = GetOnTheWire(url, true);
            if (gzip.body != asIs.body) {
                state.SkipWithError("the compressed answer decodes to another text");
            }
            plain += asIs.bytes;
            compressed += gzip.bytes;
        }
    }
    state.counters["plain_bytes"] = static_cast<double>(plain);
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
    state.counters["ratio"] =
            plain > 0 ? static_cast<double>(compressed) / static_cast<double>(plain) : 0;
}

// Searches through the window's logic over https, each following the one before, with 100 ms
// before every gateway answer and 200 ms on every new connection. A search whose two clients
// keep their connections costs its two answers' 200 ms and its own work.
void SecondSearchOverHttps(benchmark::State &state)
{
    constexpr std::chrono::milliseconds kAnswerLatency{100};
    const TemporaryFile caFile;
    SandboxOptions options;
    options.logRequests = false;
    options.https = true;
    options.caFile = caFile.Path();
    // As a real gateway keeps an idle connection: longer than the gap between two searches.
    options.keepAlive = std::chrono::minutes(1);
    options.faults.addedLatency = kAnswerLatency;
    options.faults.connectionLatency = std::chrono::milliseconds(200);
    const SandboxServer sandbox(options);

    Deployment deployment = SandboxDeployment(sandbox);
    deployment.caFile = caFile.Path();
    TimingWindowView view;
    TForm1 form(view, deployment);
    form.FormCreate();
    const auto idle = [&] {
        return !form.IsSearching() && view.controlsEnabled;
    };
    view.PumpUntil(idle); // the first search, which opens the connections

    const std::size_t connectionsBefore = sandbox.ConnectionsAccepted();
    double searchMs = 0;
    for (auto _ : state) {
        view.pageShownAt = {};
        const Clock::time_point start = Clock::now();
        form.Button1Click();
        if (!view.PumpUntil(idle) || view.pageShownAt == Clock::time_point{}) {
            state.SkipWithError("the search showed no results page");
        }
        const double ms = Milliseconds(view.pageShownAt - start);
        searchMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const auto n = static_cast<double>(state.iterations());
    const double answersMs = 2.0 * static_cast<double>(kAnswerLatency.count());
    state.counters["search_ms"] = searchMs / n;
    state.counters["answers_ms"] = answersMs;
    state.counters["ratio"] = searchMs / n / answersMs;
    state.counters["new_connections"] =
            static_cast<double>(sandbox.ConnectionsAccepted() - connectionsBefore) / n;
}

BENCHMARK(SearchOverhead)
        ->ArgName("latency_ms")
        ->Arg(0)
        ->Arg(20)
        ->Arg(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);

BENCHMARK(TodaySearchOverhead)
        ->ArgName("latency_ms")
        ->Arg(0)
        ->Arg(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);

BENCHMARK(StartUp)->ArgName("latency_ms")->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(TodayStartUp)
        ->ArgName("latency_ms")
        ->Arg(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

BENCHMARK(SearchWireBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(SecondSearchOverHttps)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

} // namespace velmora

BENCHMARK_MAIN();
