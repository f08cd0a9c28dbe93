/*
 * Checks the --dialect option: without it the dialect is Of2010, "2010" names the same one and
 * "today" selects Today. Fault flags are checked against the chosen dialect's methods wherever
 * --dialect stands in the list, so "all" and each method name resolve only once the whole line is
 * read. A method of the other dialect is refused with std::invalid_argument, and the usage text
 * must name the flag and its dialects.
 */
#include "sandbox/CommandLine.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

TEST(DialectCommandLineTest, NamesTheDialectAndKeepsFaultsToItsMethods)
{
    EXPECT_EQ(ParseCommandLine({}).options.dialect, Dialect::Of2010);
    EXPECT_EQ(ParseCommandLine({"--dialect", "2010"}).options.dialect, Dialect::Of2010);

    // "all" before the dialect is named still means the methods of that dialect.
    const CommandLine today = ParseCommandLine({"--http500",
                                                "all",
                                                "--error=taobao.users.get=25",
                                                "--dialect=today",
                                                "--delay",
                                                "taobao.tbk.dg.material.optional=300"});
    EXPECT_EQ(today.options.dialect, Dialect::Today);
    // Nine methods of Today, against the six that "all" gives under Of2010 below, so the expansion
    // used the dialect named after it.
    EXPECT_EQ(today.options.faults.http500.size(), 9u);
    EXPECT_TRUE(today.options.faults.http500.contains("taobao.tbk.dg.general.link.convert"));
    // taobao.users.get belongs to both dialects, which is why the error fault on it is accepted
    // under Today.
    EXPECT_TRUE(today.options.faults.http500.contains("taobao.users.get"));
    EXPECT_EQ(today.options.faults.errorAnswer.at("taobao.users.get"), 25);
    EXPECT_EQ(today.options.faults.delayBeforeAnswer.at("taobao.tbk.dg.material.optional"),
              std::chrono::milliseconds(300));

    // Without --dialect, "all" gives the six Of2010 methods and leaves out a Today-only method.
    const CommandLine of2010 = ParseCommandLine({"--overflow", "all"});
    EXPECT_EQ(of2010.options.faults.overflowRows.size(), 6u);
    EXPECT_FALSE(of2010.options.faults.overflowRows.contains("taobao.tbk.dg.material.optional"));
}

TEST(DialectCommandLineTest, RefusesAnUnknownDialectAndAnotherDialectsMethod)
{
    // Refused: an unknown dialect name, --dialect with no value, a Today method under the default
    // dialect, an error entry under Today whose value cannot be read, and a Today method when 2010
    // is named after it.
    const std::vector<std::vector<std::string>> bad{
            {"--dialect", "2023"},
            {"--dialect"},
            {"--http500", "taobao.tbk.dg.material.optional"},
            {"--dialect", "today", "--error", "taobao.tbk.dg.material.optional.upgrade=x"},
            {"--gbk", "taobao.tbk.dg.general.link.convert", "--dialect", "2010"},
    };
    for (const auto &args : bad) {
        EXPECT_THROW(ParseCommandLine(args), std::invalid_argument) << args.front();
    }
    // The same method passes when today is named after it, so the method check waits until the
    // dialect is known.
    EXPECT_NO_THROW(ParseCommandLine(
            {"--gbk", "taobao.tbk.dg.general.link.convert", "--dialect", "today"}));
}

TEST(DialectCommandLineTest, TheUsageNamesTheDialects)
{
    const std::string_view usage = UsageText();
    EXPECT_NE(usage.find("\n  --dialect NAME "), std::string_view::npos);
    EXPECT_NE(usage.find("today"), std::string_view::npos);
    // Besides the flag and the word today, the text must carry the @PID@ placeholder and the note
    // on XML answers.
    EXPECT_NE(usage.find("@PID@"), std::string_view::npos);
    EXPECT_NE(usage.find("XML answers only"), std::string_view::npos);
}

} // namespace

} // namespace velmora
