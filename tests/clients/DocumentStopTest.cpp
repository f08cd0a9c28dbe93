// A load of either answer format ends with an error when a stop is requested, before it starts,
// from another thread while it runs, or by its watch's limit on the work.

#include "clients/HttpClient.h"
#include "clients/LoadWatch.h"
#include "clients/XmlDocument.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

const std::size_t kLargestAnswer = HttpClient::kDefaultMaxBodyBytes;

std::string Repeated(std::string_view piece, std::size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// An XML answer of `size` bytes or a few less: <r><t>x</t> and copies of `piece`, then </r>.
std::string XmlAnswerOf(std::string_view piece, std::size_t size)
{
    std::string answer = "<r><t>x</t>";
    answer.reserve(size);
    while (answer.size() + piece.size() + 4 <= size) {
        answer += piece;
    }
    return answer + "</r>";
}

// A JSON answer of about `size` bytes: a response holding rows of one short field.
std::string JsonAnswerOf(std::size_t size)
{
    constexpr std::string_view kRow = R"({"t":"x"},)";
    return R"({"r":{"rows":[)" + Repeated(kRow, size / kRow.size()) + R"({"t":"end"}]}})";
}

struct FormatCase
{
    const char *name;
    std::function<void(XmlDocument &, const std::string &)> load;
    std::function<void(XmlDocument &, const std::string &, LoadWatch &)> loadWatched;
    std::string earlier; // a small answer loaded before the stopped one
    // Answers a stop requested before the load must end, small ones and ones as large as a
    // transfer may bring, made of what the checks before and after the parse pass over.
    std::vector<std::string> stoppedAnswers;
    // The answer of the load that a stop from another thread ends.
    std::string largest;
    // Answers whose load a limit on the work ends half-way.
    std::vector<std::string> watchedAnswers;
};

const FormatCase kFormats[] = {
        {"Xml",
         [](XmlDocument &document, const std::string &text) { document.LoadFromText(text); },
         [](XmlDocument &document, const std::string &text, LoadWatch &watch) {
             document.LoadFromText(text, watch);
         },
         "<earlier/>",
         {"<r><t>x</t></r>",
          XmlAnswerOf("<!---->", kLargestAnswer),
          XmlAnswerOf("<t>&amp;</t>", kLargestAnswer)},
         XmlAnswerOf("<!---->", kLargestAnswer),
         {XmlAnswerOf("<!---->", kLargestAnswer),
          XmlAnswerOf("<t>&amp;</t>", kLargestAnswer),
          XmlAnswerOf("<t>a<!---->b</t>", kLargestAnswer)}},
        {"Json",
         [](XmlDocument &document, const std::string &text) { document.LoadFromJson(text); },
         [](XmlDocument &document, const std::string &text, LoadWatch &watch) {
             document.LoadFromJson(text, watch);
         },
         R"({"earlier":{}})",
         {R"({"r":{}})", JsonAnswerOf(kLargestAnswer)},
         JsonAnswerOf(kLargestAnswer),
         {JsonAnswerOf(std::size_t{1} << 20)}},
};

class DocumentStopTest : public testing::TestWithParam<FormatCase>
{
protected:
    // What the load raised, or "loaded".
    static std::string FailureOf(XmlDocument &document, const std::string &text)
    {
        try {
            GetParam().load(document, text);
        } catch (const XmlError &error) {
            return error.what();
        }
        return "loaded";
    }
};

TEST_P(DocumentStopTest, AStopRequestedBeforeTheLoadEndsItWithAnError)
{
    std::stop_source stop;
    stop.request_stop();
    for (const std::string &text : GetParam().stoppedAnswers) {
        const std::string label = text.substr(0, 30);
        XmlDocument document;
        GetParam().load(document, GetParam().earlier);
        document.SetStopToken(stop.get_token());
        EXPECT_EQ(FailureOf(document, text), "the load was stopped") << label;
        EXPECT_FALSE(document.IsLoaded()) << label << ": the earlier document is gone too";
        document.SetStopToken({});
        EXPECT_EQ(FailureOf(document, text), "loaded") << label;
    }
}

// The stop comes while the first load runs, or between two loads; either way the load running
// when it comes, or the next one, must end with the stop's error. A load that starts after the
// stop and succeeds is the fault, and ends the loop.
TEST_P(DocumentStopTest, AStopRequestedFromAnotherThreadEndsTheLoadThatRuns)
{
    std::stop_source stop;
    XmlDocument document;
    document.SetStopToken(stop.get_token());
    std::latch loading(1);
    std::jthread stopper([&] {
        loading.wait();
        stop.request_stop();
    });
    loading.count_down();
    std::string failure;
    for (bool stopBeforeStart = false; !stopBeforeStart;) {
        stopBeforeStart = stop.stop_requested();
        failure = FailureOf(document, GetParam().largest);
        if (failure != "loaded") {
            break;
        }
    }
    EXPECT_EQ(failure, "the load was stopped");
    EXPECT_FALSE(document.IsLoaded());
}

// The watch is asked as the load goes, not only when it starts: a limit at half the whole load's
// work ends the load before its end.
TEST_P(DocumentStopTest, TheWatchIsConsultedAsTheLoadGoes)
{
    for (const std::string &answer : GetParam().watchedAnswers) {
        const std::string label = answer.substr(0, 30);
        XmlDocument document;
        LoadWatch whole;
        GetParam().loadWatched(document, answer, whole);
        ASSERT_TRUE(document.IsLoaded()) << label;
        const std::size_t limit = whole.Done() / 2;
        LoadWatch watch({}, limit);
        EXPECT_THROW(GetParam().loadWatched(document, answer, watch), XmlError) << label;
        EXPECT_FALSE(document.IsLoaded()) << label;
        EXPECT_LT(watch.Done(), limit + 2 * LoadWatch::kConsultEvery) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         DocumentStopTest,
                         testing::ValuesIn(kFormats),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
