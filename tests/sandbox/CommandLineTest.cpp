/*
 * Checks ParseCommandLine and UsageText. One argument list mixes the separate-value and joined
 * "--flag=value" forms and must fill each SandboxOptions and SandboxFaults field. A set of
 * malformed lists must each throw std::invalid_argument, while the help flags are reported through
 * the help member instead. The usage text must show every flag with its value placeholder, in the
 * right section.
 */
#include "sandbox/CommandLine.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

TEST(CommandLineTest, ReadsOptionsAndFaultFlags)
{
    // The value flags appear both in the separate form and the joined form, so both spellings go
    // through one parse; "--quiet" takes no value and shows up only as logRequests being false.
    const CommandLine line = ParseCommandLine({"--port",
                                               "18964",
                                               "--app-secret=abc",
                                               "--hostile-sellers",
                                               "--delay",
                                               "taobao.users.get=2500",
                                               "--error=taobao.shop.get=27",
                                               "--http500",
                                               "all",
                                               "--answer-size",
                                               "taobao.taobaoke.items.get=52428800",
                                               "--config-partial",
                                               "--huge-fields",
                                               "taobao.taobaoke.items.get",
                                               "--long-links",
                                               "taobao.taobaoke.items.get",
                                               "--latency-ms",
                                               "20",
                                               "--every-answer-latency-ms=250",
                                               "--connection-latency-ms",
                                               "200",
                                               "--https",
                                               "--ca-file",
                                               "/run/velmora/ca.pem",
                                               "--quiet"});
    const SandboxOptions &o = line.options;
    EXPECT_FALSE(line.help);
    EXPECT_EQ(o.port, 18964);
    EXPECT_EQ(o.appSecret, "abc");
    // No flag sets the key, so this pins the default that the parser leaves in place.
    EXPECT_EQ(o.appKey, "12009127");
    EXPECT_TRUE(o.hostileSellers);
    EXPECT_FALSE(o.logRequests);
    EXPECT_EQ(o.faults.delayBeforeAnswer.at("taobao.users.get"), std::chrono::milliseconds(2500));
    EXPECT_EQ(o.faults.errorAnswer.at("taobao.shop.get"), 27);
    // The word "all" expands to every method of the default dialect, six methods here; a single
    // method name would give a set of one.
    EXPECT_EQ(o.faults.http500.size(), 6u);
    EXPECT_EQ(o.faults.answerSize.at("taobao.taobaoke.items.get"), 52428800u);
    // --config-partial takes no value and selects the Partial configuration fault.
    EXPECT_EQ(o.faults.config, SandboxFaults::Config::Partial);
    EXPECT_EQ(o.faults.hugeFields, std::set<std::string>{"taobao.taobaoke.items.get"});
    EXPECT_EQ(o.faults.longLinks, std::set<std::string>{"taobao.taobaoke.items.get"});
    EXPECT_EQ(o.faults.addedLatency, std::chrono::milliseconds(20));
    EXPECT_EQ(o.faults.everyAnswerLatency, std::chrono::milliseconds(250));
    EXPECT_EQ(o.faults.connectionLatency, std::chrono::milliseconds(200));
    EXPECT_TRUE(o.https);
    EXPECT_EQ(o.caFile, "/run/velmora/ca.pem");
    // An empty argument list leaves https off, so only the flag turns it on.
    EXPECT_FALSE(ParseCommandLine({}).options.https);
}

TEST(CommandLineTest, RefusesWhatItCannotRead)
{
    // Each list must be refused: a value missing or not a number, port 70000 above the 16-bit
    // range, an unknown method, a delay without its =MS part, a negative or too large latency, an
    // error code one past the largest 32-bit int, a value joined to a flag that takes none,
    // --https without --ca-file and the reverse, a joined value on --https, and an unknown flag.
    const std::vector<std::vector<std::string>> bad{
            {"--port"},
            {"--port", "http"},
            {"--port", "70000"},
            {"--http500", "taobao.users.delete"},
            {"--delay", "taobao.users.get"},
            {"--latency-ms", "-5"},
            {"--every-answer-latency-ms", "soon"},
            {"--connection-latency-ms", "-1"},
            {"--every-answer-latency-ms", "86400001"},
            {"--error", "all=2147483648"},
            {"--quiet=yes"},
            {"--https"},
            {"--ca-file", "/run/velmora/ca.pem"},
            {"--https=yes", "--ca-file", "ca.pem"},
            {"--frobnicate"},
    };
    for (const auto &args : bad) {
        // args.front() labels the failing case in the test output.
        EXPECT_THROW(ParseCommandLine(args), std::invalid_argument) << args.front();
    }
    // Both the long and the short help flag set help rather than throwing.
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"-h"}).help);
}

TEST(CommandLineTest, TheUsageListsEveryFlagWithItsValue)
{
    const std::string_view usage = UsageText();
    // Each pattern starts an indented line and ends with a space, so it matches the flag with
    // exactly its placeholder and not a longer flag sharing its prefix.
    for (const char *line : {"\n  --port N ",
                             "\n  --config-file FILE ",
                             "\n  --latency-ms N ",
                             "\n  --every-answer-latency-ms N ",
                             "\n  --connection-latency-ms N ",
                             "\n  --hostile-sellers ",
                             "\n  --https ",
                             "\n  --ca-file FILE ",
                             "\n  --quiet ",
                             "\n  --delay METHOD=MS ",
                             "\n  --http500 METHOD ",
                             "\n  --answer-size METHOD=BYTES ",
                             "\n  --config-partial "}) {
        EXPECT_NE(usage.find(line), std::string_view::npos) << line;
    }
    // Together these orderings put the plain options under the Options heading and the fault flags
    // after the Faults heading, with --quiet still before that heading.
    EXPECT_LT(usage.find("Options:"), usage.find("--port"));
    EXPECT_LT(usage.find("Faults"), usage.find("--delay"));
    EXPECT_LT(usage.find("--quiet"), usage.find("Faults"));
}

} // namespace

} // namespace velmora
