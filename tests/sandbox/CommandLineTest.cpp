#include "sandbox/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, ReadsOptionsAndFaultFlags)
{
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
                                               "--quiet"});
    const SandboxOptions &o = line.options;
    EXPECT_FALSE(line.help);
    EXPECT_EQ(o.port, 18964);
    EXPECT_EQ(o.appSecret, "abc");
    EXPECT_EQ(o.appKey, "12009127");
    EXPECT_TRUE(o.hostileSellers);
    EXPECT_FALSE(o.logRequests);
    EXPECT_EQ(o.faults.delayBeforeAnswer.at("taobao.users.get"), std::chrono::milliseconds(2500));
    EXPECT_EQ(o.faults.errorAnswer.at("taobao.shop.get"), 27);
    EXPECT_EQ(o.faults.http500.size(), 6u);
    EXPECT_EQ(o.faults.answerSize.at("taobao.taobaoke.items.get"), 52428800u);
    EXPECT_EQ(o.faults.config, SandboxFaults::Config::Partial);
}

TEST(CommandLineTest, RefusesWhatItCannotRead)
{
    const std::vector<std::vector<std::string>> bad{
            {"--port"},
            {"--port", "http"},
            {"--port", "70000"},
            {"--http500", "taobao.users.delete"},
            {"--delay", "taobao.users.get"},
            {"--latency-ms", "-5"},
            {"--frobnicate"},
    };
    for (const auto &args : bad) {
        EXPECT_THROW(ParseCommandLine(args), std::invalid_argument) << args.front();
    }
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
}

} // namespace
