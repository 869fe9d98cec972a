// The configuration run as the converter would run it, against the simulated slaves over Modbus
// TCP on 127.0.0.1: DMX output from the slaves' registers, DMX input into them, Max Error, On
// Change and On CMD.
#include "bus/ConverterRun.h"
#include "bus/DmxExchange.h"
#include "bus/FrameLog.h"
#include "bus/SlaveServer.h"

#include "FreeUdpPort.h"
#include "ManualClock.h"
#include "NewestLevels.h"
#include "RuleTables.h"

#include <gtest/gtest.h>

#include <thread>

namespace telvan {
namespace {

using test::RuleCells;

struct Bench
{
    Bench(Configuration built, SlaveFaults faults = {}, ValueSource values = {})
        : configuration(std::move(built))
    {
        SimulatedSlaves slaves = SimulatedSlaves::fromConfiguration(configuration, values);
        slaves.setFaults(std::move(faults));
        PortOpenFailure failure;
        server = SlaveServer::start(std::move(slaves), {.tcpHost = "127.0.0.1", .tcpPort = 0}, {},
                                    failure);
        EXPECT_TRUE(server) << failure.detail;
        link = ModbusLink::open({.host = "127.0.0.1", .tcpPort = server->tcpPort()},
                                configuration.parameters, failure);
        EXPECT_TRUE(link) << failure.detail;
    }
    // Runs `converter` for `ms` milliseconds of `clock`.
    void run(ConverterRun& converter, test::RunClock& clock, int ms)
    {
        converter.run(*link, clock.runFor(std::chrono::milliseconds(ms)), {});
    }
    // Runs `converter` for about `ms` milliseconds of real time.
    void runInRealTime(ConverterRun& converter, int ms)
    {
        std::stop_source stop;
        std::jthread timer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            stop.request_stop();
        });
        converter.run(*link, stop.get_token(), {});
    }

    Configuration configuration;
    std::unique_ptr<SlaveServer> server;
    std::unique_ptr<ModbusLink> link;
};

TEST(ConverterRunTest, DmxOutputCarriesTheReadRegistersAndDefaultsElsewhere)
{
    AccessTables tables = blankAccessTables();
    tables.read =
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "2", "4"},
                                                {"2", "Holding Register", "0", "1", "8"}});
    test::setRuleCell(tables.read, AccessTableKind::Read, 1, access::kPollTime, "50");
    test::setRuleCell(tables.read, AccessTableKind::Read, 2, access::kPollTime, "20");
    test::setRuleCell(tables.read, AccessTableKind::Read, 2, access::kMaxError, "3");
    std::vector<DmxChannelRow> dmx(512, {"7", ""});
    Bench bench(configurationOf(test::fastTestLine(1), std::move(tables), dmx),
                {.silent = {2}, .exceptions = {}},
                *valueSourceOf("fixed:4660")); // 0x1234
    // The one run on the system's clock, as the window and the command line run it.
    SystemClock clock;
    ConverterRun converter(bench.configuration, false, clock);
    ASSERT_TRUE(converter.dmxOutput());
    bench.runInRealTime(converter, 900);

    const DmxChannels out = converter.dmx();
    EXPECT_EQ(out[4], 0x12); // channel 5: byte 4, the register's high byte first
    EXPECT_EQ(out[5], 0x34);
    EXPECT_EQ(out[7], 0x34);
    EXPECT_EQ(out[0], 7);  // no rule fills byte 0: the channel's default
    EXPECT_EQ(out[8], 7);  // slave 2 never answers
    EXPECT_EQ(out[16], 0); // past the channel count
    const RunRuleStats& polled = converter.stats()[0];
    EXPECT_GE(polled.answers, 8); // every 50 ms for 0.9 s, a loaded machine allowed for
    EXPECT_LE(polled.answers, 19);
    const RunRuleStats& silent = converter.stats()[1];
    EXPECT_TRUE(silent.blocked);
    EXPECT_EQ(silent.requests, 3); // blocked after Max Error, never polled again
    EXPECT_EQ(silent.timeouts, 3);
    EXPECT_GT(converter.passUs(), 0);
}

TEST(ConverterRunTest, DmxInputReachesTheSlaveOnChangeAndOnCommand)
{
    AccessTables tables = blankAccessTables();
    tables.write =
        test::ruleTable(AccessTableKind::Write, {{"3", "Holding Register", "5", "1", "0"},
                                                 {"3", "Holding Register", "6", "1", "2"}});
    test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kPollTime, "0");
    test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kOnChange, "Y");
    test::setRuleCell(tables.write, AccessTableKind::Write, 2, access::kPollTime, "0");
    test::setRuleCell(tables.write, AccessTableKind::Write, 2, access::kOnCommand, "Y");
    std::vector<DmxChannelRow> dmx(512, {"9", ""});
    Bench bench(configurationOf(test::fastTestLine(0), std::move(tables), dmx));

    // Read-only unless asked: nothing goes out.
    test::RunClock clock;
    ConverterRun shown(bench.configuration, false, clock);
    bench.run(shown, clock, 150);
    EXPECT_EQ(shown.stats()[0].requests, 0);
    EXPECT_EQ(bench.server->value(3, PointTable::HoldingRegisters, 5), 0);

    ConverterRun converter(bench.configuration, true, clock);
    ASSERT_FALSE(converter.dmxOutput());
    EXPECT_EQ(converter.dmx()[0], 9); // nothing received: the defaults
    const std::uint8_t levels[] = {0x12, 0x34, 0xAB, 0xCD};
    converter.receiveDmx(levels);
    bench.run(converter, clock, 200);
    EXPECT_EQ(bench.server->value(3, PointTable::HoldingRegisters, 5), 0x1234);
    EXPECT_EQ(converter.stats()[0].requests, 1); // once for the change, not again
    EXPECT_EQ(converter.stats()[1].requests, 0); // On CMD waits for the command
    EXPECT_EQ(bench.server->value(3, PointTable::HoldingRegisters, 6), 0);

    converter.command();
    bench.run(converter, clock, 200);
    EXPECT_EQ(converter.stats()[1].requests, 1);
    EXPECT_EQ(bench.server->value(3, PointTable::HoldingRegisters, 6), 0xABCD);
    EXPECT_EQ(converter.stats()[0].requests, 1);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A write the slave refuses was not made: it goes again (every kWriteRetry for a rule sent only
// on change) until it is answered, and each refusal counts towards Max Error.
TEST(ConverterRunTest, AFailedWriteGoesAgainUntilItIsAnswered)
{
    const auto onChangeRule = [](const char* maxError) {
        AccessTables tables = blankAccessTables();
        tables.write =
            test::ruleTable(AccessTableKind::Write, {{"3", "Holding Register", "5", "1", "0"}});
        test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kPollTime, "0");
        test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kOnChange, "Y");
        test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kMaxError, maxError);
        return configurationOf(test::fastTestLine(0), std::move(tables),
                               std::vector<DmxChannelRow>(512, {"0", ""}));
    };
    const std::uint8_t levels[] = {0x12, 0x34};
    const SlaveFaults refusing{.silent = {}, .exceptions = {{3, 4}}};

    Bench blocking(onChangeRule("2"), refusing);
    test::RunClock clock;
    ConverterRun blocked(blocking.configuration, true, clock);
    blocked.receiveDmx(levels);
    blocking.run(blocked, clock, 10000);
    EXPECT_EQ(blocked.stats()[0].requests, 2);
    EXPECT_EQ(blocked.stats()[0].exceptions, 2);
    EXPECT_TRUE(blocked.stats()[0].blocked);
    EXPECT_TRUE(blocked.writesFailed());

    Bench faulty(onChangeRule("0"), refusing);
    test::RunClock faultyClock;
    ConverterRun converter(faulty.configuration, true, faultyClock);
    converter.receiveDmx(levels);
    faulty.run(converter, faultyClock, 999);
    EXPECT_EQ(converter.stats()[0].requests, 1);
    EXPECT_TRUE(converter.writesFailed());
    // The same run on a slave that answers: the write the other refused is made.
    Bench healthy(onChangeRule("0"));
    healthy.run(converter, faultyClock, 10000);
    EXPECT_EQ(healthy.server->value(3, PointTable::HoldingRegisters, 5), 0x1234);
    EXPECT_EQ(converter.stats()[0].requests, 2); // again at 1 s, then not again
    EXPECT_EQ(converter.stats()[0].answers, 1);
}

// Slaves that go away mid-run: each request after is counted as finding no line (not as a bad
// reply), logged as a request not sent, and the run says since when the line is lost.
TEST(ConverterRunTest, ALostLineIsCountedAsSuchAndEveryRequestIsLogged)
{
    AccessTables tables = blankAccessTables();
    tables.read =
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "2", "0"}});
    test::setRuleCell(tables.read, AccessTableKind::Read, 1, access::kPollTime, "50");
    Bench bench(
        configurationOf(test::fastTestLine(1), std::move(tables), std::vector<DmxChannelRow>(512)));
    FrameLog log(builtInTexts());
    bench.link->setFrameTap(log.tap());
    test::RunClock clock;
    ConverterRun converter(bench.configuration, false, clock);
    bench.run(converter, clock, 300);
    EXPECT_EQ(converter.stats()[0].answers, 6); // at 0, 50, ..., 250 ms
    EXPECT_FALSE(converter.lineLostSince());

    const std::size_t loggedBefore = log.kept().total;
    const auto stoppedOnTheClock = clock.wallNow();
    bench.server.reset();
    bench.run(converter, clock, 500);
    const RunRuleStats& stats = converter.stats()[0];
    EXPECT_EQ(stats.answers, 6);
    EXPECT_EQ(stats.noConnection, 10);
    EXPECT_EQ(stats.badReplies, 0);
    EXPECT_EQ(stats.timeouts, 0);
    ASSERT_TRUE(converter.lineLostSince());
    EXPECT_EQ(*converter.lineLostSince(), stoppedOnTheClock);
    const FrameLog::Kept kept = log.kept();
    // Each request since is one line, most of them never sent (the first may have gone out
    // before the connection was found closed).
    int requests = 0;
    int notSent = 0;
    for (std::size_t index = loggedBefore; index < kept.frames.size(); ++index)
        if (const LoggedFrame& frame = kept.frames[index]; frame.sent) {
            ++requests;
            notSent += frame.meaning.starts_with("not sent: ") ? 1 : 0;
        }
    EXPECT_EQ(requests, stats.noConnection);
    EXPECT_GE(notSent, stats.noConnection - 1);
    EXPECT_EQ(kept.total, kept.frames.size());
}

// A change within 23 ms of the last packet waits for the next step; when the run ends there is
// none, so the end sends what was not sent: the desk holds the levels the run ended with.
TEST(ConverterRunTest, TheLastLevelsGoOutWhenTheRunEnds)
{
    AccessTables tables = blankAccessTables();
    std::vector<DmxChannelRow> dmx(512, {"9", ""});
    test::ManualClock clock;
    ConverterRun converter(configurationOf(test::fastTestLine(0), std::move(tables), dmx), false,
                           clock);
    std::string failure;
    const std::unique_ptr<SacnReceiver> desk = SacnReceiver::open(3, test::freeUdpPort(), failure);
    ASSERT_TRUE(desk) << failure;
    DmxExchange exchange(clock);
    exchange.sender = SacnSender::open(3, "127.0.0.1", desk->port(), failure);
    ASSERT_TRUE(exchange.sender) << failure;

    exchange.step(converter); // the first packet goes at once
    converter.receiveDmx(std::vector<std::uint8_t>{200, 100});
    clock.advance(std::chrono::milliseconds(22));
    exchange.step(converter);
    const std::optional<std::vector<std::uint8_t>> first = test::newestLevels(*desk);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[0], 9) << "a change within 23 ms waits";
    exchange.finish(converter);
    const std::optional<std::vector<std::uint8_t>> last = test::newestLevels(*desk);
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)[0], 200);
    EXPECT_EQ((*last)[1], 100);
    EXPECT_EQ((*last)[2], 9);
}

// Over 10 s of the run's clock against the TCP slave, each rule is asked exactly as often as its
// poll time says: the line has room for all of them (the cyclic delay of 10 ms after each), and
// no two fall due together.
TEST(ConverterRunTest, EachRuleIsPolledAtItsPollTimeOverTenSeconds)
{
    AccessTables tables = blankAccessTables();
    tables.read = test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "2", "0"},
                                                          {"1", "Holding Register", "2", "2", "4"},
                                                          {"2", "Coil Status", "0", "8", "8"}});
    const char* pollTimes[] = {"100", "250", "1000"};
    for (int row = 1; row <= 3; ++row)
        test::setRuleCell(tables.read, AccessTableKind::Read, row, access::kPollTime,
                          pollTimes[row - 1]);
    CommParameters line = test::fastTestLine(1);
    line.cyclicDelay = "10";
    Bench bench(configurationOf(line, std::move(tables), std::vector<DmxChannelRow>(512)));
    test::RunClock clock;
    ConverterRun converter(bench.configuration, false, clock);
    bench.run(converter, clock, 10000);

    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(converter.stats()[row].requests, 10000 / std::stoi(pollTimes[row]))
            << "row " << row + 1;
        EXPECT_EQ(converter.stats()[row].answers, converter.stats()[row].requests);
    }
    // The first pass: three requests, each followed by the cyclic delay of 10 ms, the last
    // one's delay not yet waited.
    EXPECT_EQ(converter.passUs(), 20000);
}

} // namespace
} // namespace telvan
