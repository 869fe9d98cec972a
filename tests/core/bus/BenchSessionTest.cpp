// A bench run as the window and the command line start it: its own simulated slaves when no line
// is given, the line opened, the run, and everything freed at its end.
#include "bus/BenchSession.h"
#include "bus/FrameLog.h"

#include "ManualClock.h"
#include "RuleTables.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

Configuration oneReadRule()
{
    AccessTables tables = blankAccessTables();
    tables.read =
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "2", "0"}});
    test::setRuleCell(tables.read, AccessTableKind::Read, 1, access::kPollTime, "100");
    return configurationOf(test::fastTestLine(1), std::move(tables),
                           std::vector<DmxChannelRow>(512));
}

TEST(BenchSessionTest, WithoutALineItServesItsOwnSlavesAndFreesThemAtTheEnd)
{
    const Configuration configuration = oneReadRule();
    test::RunClock clock;
    BenchSession session(configuration, false, clock, std::make_shared<DmxExchange>(clock));
    FrameLog log(builtInTexts());
    ASSERT_EQ(session.open(std::nullopt, builtInTexts(), log.tap()), std::nullopt);
    ASSERT_TRUE(session.simulated());
    const ProbeEndpoint served = session.endpoint();
    EXPECT_EQ(served.host, "127.0.0.1");
    EXPECT_GT(served.tcpPort, 0);

    session.run(clock.runFor(std::chrono::seconds(1)), {});
    EXPECT_EQ(session.converter().stats()[0].requests, 10); // every 100 ms for 1 s
    EXPECT_EQ(session.converter().stats()[0].answers, 10);
    EXPECT_EQ(log.kept().total, 20u); // each request and its reply
    // The slaves' port is free again.
    PortOpenFailure failure;
    EXPECT_EQ(ModbusLink::open(served, configuration.parameters, failure), nullptr);
}

TEST(BenchSessionTest, ALineThatCannotBeOpenedIsSaidAndNothingRuns)
{
    const Configuration configuration = oneReadRule();
    test::RunClock clock;
    BenchSession session(configuration, false, clock, std::make_shared<DmxExchange>(clock));
    const std::optional<std::string> failure =
        session.open(ProbeEndpoint{.serialPort = "/dev/telvan-no-such-port"}, builtInTexts());
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("/dev/telvan-no-such-port"), std::string::npos) << *failure;
    session.run(clock.runFor(std::chrono::seconds(1)), {});
    EXPECT_EQ(session.converter().stats()[0].requests, 0);
}

} // namespace
} // namespace telvan
