// The relay's counters as Prometheus reads them: every family with its help and type, labels from
// fixed sets only, a cumulative histogram, and label values escaped.

#include "relay/RelayMetrics.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Splits on '\n' without the line breaks. Because getline stops at the last newline, a trailing
// newline adds no empty final line.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The value of the one sample named exactly `series`, or "" when it is absent or repeated.
std::string Sample(const std::string &text, const std::string &series)
{
    std::string value;
    int seen = 0;
    for (const std::string &line : Lines(text)) {
        // Matching the name followed by a space means a sample whose name only starts the same way
        // does not count. For example, "x_count" does not match "x_count_extra 1", nor a line with
        // labels after the name.
        if (line.starts_with(series + " ")) {
            value = line.substr(series.size() + 1);
            ++seen;
        }
    }
    // A series that appears twice yields "", so a duplicated series fails any equality check
    // against a count.
    return seen == 1 ? value : "";
}

std::string RequestSeries(const std::string &method, const std::string &outcome)
{
    // Labels come in the order method, then outcome, because Sample matches the rendered text
    // literally.
    return "velmora_relay_requests_total{method=\"" + method + "\",outcome=\"" + outcome + "\"}";
}

std::string RefusalSeries(const std::string &reason)
{
    return "velmora_relay_refusals_total{reason=\"" + reason + "\"}";
}

TEST(MetricsTest, RendersEveryFamilyExactly)
{
    // Only item.get is a known method, so the shop.get request below is counted under method
    // "other".
    RelayMetrics metrics({"taobao.tbk.item.get"});
    metrics.CountRequest("taobao.tbk.item.get", RelayOutcome::Hit);
    metrics.CountRequest("taobao.tbk.item.get", RelayOutcome::Hit);
    metrics.CountRequest("taobao.tbk.item.get", RelayOutcome::Miss);
    metrics.CountRequest("taobao.tbk.item.get", RelayOutcome::Failed);
    metrics.CountRequest("taobao.tbk.shop.get", RelayOutcome::Refused);
    metrics.CountRefusal("unknown_method");
    metrics.ObserveGatewayTime(0.02s);
    metrics.ObserveGatewayTime(3s);

    // Each method gets all four outcomes in the order hit, miss, refused, failed, even when zero,
    // and "other" comes after the known methods. Cache misses are 2 because both Miss and Failed
    // count. The Refused request does not touch the refusal family, which counts only
    // CountRefusal. The 0.02s time lands from the 0.025 bucket up, 3s lands from 5 up, and the sum
    // is 3.02.
    const std::vector<std::string> expected = {
            "# HELP velmora_relay_requests_total Requests to the relay, by method and how they "
            "ended.",
            "# TYPE velmora_relay_requests_total counter",
            R"(velmora_relay_requests_total{method="taobao.tbk.item.get",outcome="hit"} 2)",
            R"(velmora_relay_requests_total{method="taobao.tbk.item.get",outcome="miss"} 1)",
            R"(velmora_relay_requests_total{method="taobao.tbk.item.get",outcome="refused"} 0)",
            R"(velmora_relay_requests_total{method="taobao.tbk.item.get",outcome="failed"} 1)",
            R"(velmora_relay_requests_total{method="other",outcome="hit"} 0)",
            R"(velmora_relay_requests_total{method="other",outcome="miss"} 0)",
            R"(velmora_relay_requests_total{method="other",outcome="refused"} 1)",
            R"(velmora_relay_requests_total{method="other",outcome="failed"} 0)",
            "# HELP velmora_relay_cache_hits_total Requests answered from the cache.",
            "# TYPE velmora_relay_cache_hits_total counter",
            "velmora_relay_cache_hits_total 2",
            "# HELP velmora_relay_cache_misses_total Requests the cache could not answer, sent to "
            "the gateway.",
            "# TYPE velmora_relay_cache_misses_total counter",
            "velmora_relay_cache_misses_total 2",
            "# HELP velmora_relay_refusals_total Requests the relay refused, by reason.",
            "# TYPE velmora_relay_refusals_total counter",
            R"(velmora_relay_refusals_total{reason="unknown_method"} 1)",
            R"(velmora_relay_refusals_total{reason="missing_method"} 0)",
            R"(velmora_relay_refusals_total{reason="unknown_parameter"} 0)",
            R"(velmora_relay_refusals_total{reason="repeated_parameter"} 0)",
            R"(velmora_relay_refusals_total{reason="wrong_key"} 0)",
            R"(velmora_relay_refusals_total{reason="value_too_long"} 0)",
            R"(velmora_relay_refusals_total{reason="out_of_range"} 0)",
            R"(velmora_relay_refusals_total{reason="invalid_encoding"} 0)",
            R"(velmora_relay_refusals_total{reason="too_many_parameters"} 0)",
            R"(velmora_relay_refusals_total{reason="rate"} 0)",
            R"(velmora_relay_refusals_total{reason="busy"} 0)",
            R"(velmora_relay_refusals_total{reason="bad_request"} 0)",
            R"(velmora_relay_refusals_total{reason="connections"} 0)",
            R"(velmora_relay_refusals_total{reason="other"} 0)",
            "# HELP velmora_relay_gateway_seconds Time the gateway took to answer the relay.",
            "# TYPE velmora_relay_gateway_seconds histogram",
            R"(velmora_relay_gateway_seconds_bucket{le="0.001"} 0)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.0025"} 0)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.005"} 0)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.01"} 0)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.025"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.05"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.1"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.25"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="0.5"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="1"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="2.5"} 1)",
            R"(velmora_relay_gateway_seconds_bucket{le="5"} 2)",
            R"(velmora_relay_gateway_seconds_bucket{le="10"} 2)",
            R"(velmora_relay_gateway_seconds_bucket{le="+Inf"} 2)",
            "velmora_relay_gateway_seconds_sum 3.02",
            "velmora_relay_gateway_seconds_count 2",
    };
    const std::string text = metrics.Render();
    // Comparing whole lines checks the family order, the series order and the number formats all
    // at once.
    EXPECT_EQ(Lines(text), expected);
    EXPECT_TRUE(text.ends_with("\n"));
}

// Each case gives the outcome's label and the cache hit and miss totals expected after three
// requests with that outcome.
struct OutcomeCase
{
    const char *name;
    RelayOutcome outcome;
    const char *label;
    int hits;
    int misses;
};

class MetricsOutcomeTest : public testing::TestWithParam<OutcomeCase>
{};

TEST_P(MetricsOutcomeTest, OutcomeCountsUnderItsLabelAndInTheCacheTotals)
{
    RelayMetrics metrics({"a.get", "b.get"});
    for (int n = 0; n < 3; ++n) {
        metrics.CountRequest("b.get", GetParam().outcome);
    }
    const std::string text = metrics.Render();
    EXPECT_EQ(Sample(text, RequestSeries("b.get", GetParam().label)), "3");
    // The other known method still renders its series with a zero count.
    EXPECT_EQ(Sample(text, RequestSeries("a.get", GetParam().label)), "0");
    EXPECT_EQ(Sample(text, "velmora_relay_cache_hits_total"), std::to_string(GetParam().hits));
    EXPECT_EQ(Sample(text, "velmora_relay_cache_misses_total"), std::to_string(GetParam().misses));
}

using CaseNames::PrintTo;

// Failed counts as a cache miss just as Miss does. Refused counts in neither total.
INSTANTIATE_TEST_SUITE_P(
        Outcomes,
        MetricsOutcomeTest,
        testing::Values(OutcomeCase{"Hit", RelayOutcome::Hit, "hit", 3, 0},
                        OutcomeCase{"Miss", RelayOutcome::Miss, "miss", 0, 3},
                        OutcomeCase{"Refused", RelayOutcome::Refused, "refused", 0, 0},
                        OutcomeCase{"Failed", RelayOutcome::Failed, "failed", 0, 3}),
        CaseNames::ByName{});

TEST(MetricsTest, MethodsOutsideTheDocumentCountAsOther)
{
    RelayMetrics metrics({"a.get"});
    // The empty name, other letter case, a trailing space and the literal "other" all fail an
    // exact match, so all five fold into "other".
    for (const std::string_view method : {"b.get", "", "A.GET", "a.get ", "other"}) {
        metrics.CountRequest(method, RelayOutcome::Refused);
    }
    metrics.CountRequest("a.get", RelayOutcome::Refused);
    const std::string text = metrics.Render();
    EXPECT_EQ(Sample(text, RequestSeries("other", "refused")), "5");
    EXPECT_EQ(Sample(text, RequestSeries("a.get", "refused")), "1");
    // An unknown method name never reaches the output as a label.
    EXPECT_EQ(text.find("b.get"), std::string::npos);
}

TEST(MetricsTest, RepeatedMethodsAndOneNamedOtherMakeNoSecondSeries)
{
    // The repeated "a.get" and a method literally named "other" must each give one series. The
    // "other" counts merge with the fallback.
    RelayMetrics metrics({"a.get", "other", "a.get"});
    metrics.CountRequest("a.get", RelayOutcome::Hit);
    metrics.CountRequest("other", RelayOutcome::Hit);
    const std::string text = metrics.Render();
    EXPECT_EQ(Sample(text, RequestSeries("a.get", "hit")), "1");
    EXPECT_EQ(Sample(text, RequestSeries("other", "hit")), "1");
    const auto lines = Lines(text);
    // Two distinct methods times four outcomes gives 8 request lines.
    EXPECT_EQ(std::count_if(lines.begin(),
                            lines.end(),
                            [](const std::string &line) {
                                return line.starts_with("velmora_relay_requests_total{");
                            }),
              8);
}

TEST(MetricsTest, EachKnownReasonCountsUnderItsOwnLabelAndAnyOtherAsOther)
{
    const std::vector<std::string> reasons = {"unknown_method",
                                              "missing_method",
                                              "unknown_parameter",
                                              "repeated_parameter",
                                              "wrong_key",
                                              "value_too_long",
                                              "out_of_range",
                                              "invalid_encoding",
                                              "too_many_parameters",
                                              "rate",
                                              "busy",
                                              "bad_request",
                                              "connections"};
    RelayMetrics metrics({});
    for (std::size_t n = 0; n < reasons.size(); ++n) {
        // The n-th reason is counted n + 1 times, so each rendered count shows which label
        // received it.
        for (std::size_t count = 0; count <= n; ++count) {
            metrics.CountRefusal(reasons[n]);
        }
    }
    // Unknown reasons, including the literal "other", all land in "other", which gives 5.
    for (const std::string_view unknown : {"", "Rate", "rate ", "secret\"}", "other"}) {
        metrics.CountRefusal(unknown);
    }
    const std::string text = metrics.Render();
    for (std::size_t n = 0; n < reasons.size(); ++n) {
        EXPECT_EQ(Sample(text, RefusalSeries(reasons[n])), std::to_string(n + 1)) << reasons[n];
    }
    EXPECT_EQ(Sample(text, RefusalSeries("other")), "5");
    // The reason text is never rendered, so an unrecognised value cannot put its own text, quotes
    // or braces into the output.
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(MetricsTest, GatewayHistogramIsCumulativeWithBoundsInclusive)
{
    RelayMetrics metrics({});
    // Bucket trace: 0, 0.001 and -1 go to 0.001, since bounds are inclusive and a negative time
    // counts as 0. Then 0.0011 goes to 0.0025, 0.003 to 0.005, 0.3 and 0.5 to 0.5, and 10 to 10.
    // Finally, 20 falls only in +Inf.
    const std::vector<double> observed = {0.0, 0.001, 0.0011, 0.003, 0.3, 0.5, 10, 20, -1};
    for (const double seconds : observed) {
        metrics.ObserveGatewayTime(std::chrono::duration<double>(seconds));
    }
    const std::string text = metrics.Render();
    const std::vector<std::pair<std::string, int>> buckets = {
            {"0.001", 3}, // 0, 0.001 and the negative time counted as none
            {"0.0025", 4},
            {"0.005", 5},
            {"0.01", 5},
            {"0.025", 5},
            {"0.05", 5},
            {"0.1", 5},
            {"0.25", 5},
            {"0.5", 7},
            {"1", 7},
            {"2.5", 7},
            {"5", 7},
            {"10", 8},
            {"+Inf", 9},
    };
    for (const auto &[bound, count] : buckets) {
        EXPECT_EQ(Sample(text, "velmora_relay_gateway_seconds_bucket{le=\"" + bound + "\"}"),
                  std::to_string(count))
                << bound;
    }
    EXPECT_EQ(Sample(text, "velmora_relay_gateway_seconds_count"), "9");
    // The sum 0.001 + 0.0011 + 0.003 + 0.3 + 0.5 + 10 + 20 = 30.8051 shows the negative time added
    // as 0. A tolerance covers floating-point rounding.
    EXPECT_NEAR(std::stod(Sample(text, "velmora_relay_gateway_seconds_sum")), 30.8051, 1e-9);
}

TEST(MetricsTest, LabelValuesAreEscaped)
{
    RelayMetrics metrics({"say \"hi\"", "back\\slash", "two\nlines", "plain.get"});
    const std::string text = metrics.Render();
    // Not equal to "" means the escaped series is present exactly once.
    EXPECT_NE(Sample(text, RequestSeries(R"(say \"hi\")", "hit")), "");
    EXPECT_NE(Sample(text, RequestSeries(R"(back\\slash)", "hit")), "");
    EXPECT_NE(Sample(text, RequestSeries(R"(two\nlines)", "hit")), "");
    EXPECT_NE(Sample(text, RequestSeries("plain.get", "hit")), "");
    // Every line is a comment or a sample: no raw newline split a label.
    for (const std::string &line : Lines(text)) {
        // A raw newline inside a label would begin a line with neither prefix.
        EXPECT_TRUE(line.starts_with("# ") || line.starts_with("velmora_relay_")) << line;
    }
}

TEST(MetricsTest, ConcurrentCountsAreAllKept)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    RelayMetrics metrics({"a.get", "b.get"});
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each round counts a request that alternates between a known and an unknown method,
            // one "rate" refusal and one 0.5s observation.
            threads.emplace_back([&metrics] {
                for (int n = 0; n < kRounds; ++n) {
                    metrics.CountRequest(n % 2 == 0 ? "a.get" : "x.get", RelayOutcome::Hit);
                    metrics.CountRefusal("rate");
                    metrics.ObserveGatewayTime(0.5s);
                }
            });
        }
        // Rendering while counting is safe and sees the histogram's count equal its +Inf bucket.
        for (int n = 0; n < 20; ++n) {
            const std::string text = metrics.Render();
            EXPECT_EQ(Sample(text, "velmora_relay_gateway_seconds_count"),
                      Sample(text, "velmora_relay_gateway_seconds_bucket{le=\"+Inf\"}"));
        }
    }
    const std::string text = metrics.Render();
    // 4 threads times 5000 rounds is 20000 requests. Half of them are "a.get" and the other half
    // fold into "other", giving 10000 each.
    const std::string half = std::to_string(kThreads * kRounds / 2);
    EXPECT_EQ(Sample(text, RequestSeries("a.get", "hit")), half);
    EXPECT_EQ(Sample(text, RequestSeries("other", "hit")), half);
    EXPECT_EQ(Sample(text, "velmora_relay_cache_hits_total"), std::to_string(kThreads * kRounds));
    EXPECT_EQ(Sample(text, RefusalSeries("rate")), std::to_string(kThreads * kRounds));
    EXPECT_EQ(Sample(text, "velmora_relay_gateway_seconds_count"),
              std::to_string(kThreads * kRounds));
    // 20000 observations of 0.5s sum to 10000. It must render without a decimal part to equal
    // std::to_string of an integer.
    EXPECT_EQ(Sample(text, "velmora_relay_gateway_seconds_sum"),
              std::to_string(kThreads * kRounds / 2));
}

} // namespace

} // namespace velmora
