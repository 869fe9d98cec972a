// The timing model against figures worked out by hand.
#include "analysis/BusTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace telvan {
namespace {

void rule(CellTable& table, AccessTableKind kind, int row, const char* type, const char* points,
          const char* pollTime)
{
    const auto set = [&](const char* attribute, const char* text) {
        table.set(accessColumnOf(kind, attribute), row, text);
    };
    set(access::kEnable, "Y");
    set(access::kSlaveId, "1");
    set(access::kType, type);
    set(access::kNPoint, points);
    set(access::kPollTime, pollTime);
    set(access::kAddress, "0");
    set(access::kMaxError, "0");
}

TEST(BusTimingTest, At9600BaudNoParity)
{
    // c = 10 / 9600 s = 1041.667 us; t3.5 = 3645.833 us. Holding registers, 2 points: request 8,
    // response 5 + 4 = 9 bytes. Answered: 17 c + 2 t3.5 + 5 ms + 100 ms = 130000 us. Unanswered:
    // 8 c + t3.5 + 1000 ms + 100 ms = 1111979.17 us.
    CommParameters parameters;
    parameters.baudRate = 3;
    AccessTables tables = blankAccessTables();
    rule(tables.read, AccessTableKind::Read, 1, "Holding Register", "2", "260");
    const BusTiming timing = estimateBusTiming(parameters, tables);
    EXPECT_NEAR(timing.characterUs, 1041.6667, 1e-3);
    EXPECT_NEAR(timing.silentUs, 3645.8333, 1e-3);
    ASSERT_EQ(timing.rules.size(), 1u);
    EXPECT_EQ(timing.rules[0].function, 3);
    EXPECT_EQ(timing.rules[0].requestBytes, 8);
    EXPECT_EQ(timing.rules[0].responseBytes, 9);
    EXPECT_NEAR(timing.rules[0].answeredUs, 130000.0, 1e-6);
    EXPECT_NEAR(timing.rules[0].unansweredUs, 1111979.1667, 1e-3);
    EXPECT_NEAR(timing.passAnsweredUs, 130000.0, 1e-6);
    EXPECT_NEAR(timing.busLoad, 0.5, 1e-9); // 130 ms every 260 ms
    EXPECT_TRUE(timingProblems(timing).empty());
}

TEST(BusTimingTest, At19200BaudEvenParityWithoutDelay)
{
    // c = 11 / 19200 s = 572.917 us; t3.5 = 2005.208 us (3.5 c up to 19200 baud). Coils, 10
    // points: request 8, response 5 + 2 = 7. Answered: 15 c + 2 t3.5 + 5 ms = 17604.17 us.
    CommParameters parameters;
    parameters.baudRate = 4;
    parameters.parity = 2;
    parameters.cyclicDelay = "0";
    AccessTables tables = blankAccessTables();
    rule(tables.read, AccessTableKind::Read, 1, "Coil Status", "10", "10");
    const BusTiming timing = estimateBusTiming(parameters, tables);
    EXPECT_NEAR(timing.silentUs, 2005.2083, 1e-3);
    ASSERT_EQ(timing.rules.size(), 1u);
    EXPECT_EQ(timing.rules[0].responseBytes, 7);
    EXPECT_NEAR(timing.rules[0].answeredUs, 17604.1667, 1e-3);
    // Polled every 10 ms, but one pass takes 17.6 ms: the rule and the bus are warned.
    const std::vector<Problem> problems = timingProblems(timing);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].message, Msg::PollTimeShorterThanPass);
    EXPECT_EQ(problems[0].row, 1);
    EXPECT_EQ(problems[0].value, "18 ms");
    EXPECT_EQ(problems[1].message, Msg::BusOverloaded);
    EXPECT_EQ(problems[1].value, "176 %");
}

TEST(BusTimingTest, At115200BaudTheWriteTableOfADmxInput)
{
    // c = 11 / 115200 s = 95.486 us (two stop bits); t3.5 is 1750 us above 19200 baud.
    // Row 1, write multiple registers of 3: request 9 + 6 = 15, response 8, sent on change only.
    // Row 2, write single coil: 8 + 8 bytes, 16 c + 2 t3.5 + 5 ms + 100 ms = 110027.78 us.
    CommParameters parameters;
    parameters.dmxDirection = 0;
    parameters.baudRate = 7;
    parameters.stopBits = 1;
    AccessTables tables = blankAccessTables();
    rule(tables.read, AccessTableKind::Read, 1, "Holding Register", "1", "1"); // not compiled
    rule(tables.write, AccessTableKind::Write, 1, "Holding Register", "3", "0");
    rule(tables.write, AccessTableKind::Write, 2, "Coil Status", "1", "500");
    const BusTiming timing = estimateBusTiming(parameters, tables);
    EXPECT_NEAR(timing.characterUs, 95.4861, 1e-3);
    EXPECT_DOUBLE_EQ(timing.silentUs, 1750.0);
    ASSERT_EQ(timing.rules.size(), 2u);
    EXPECT_EQ(timing.rules[0].function, 16);
    EXPECT_EQ(timing.rules[0].requestBytes, 15);
    EXPECT_FALSE(timing.rules[0].periodic);
    EXPECT_EQ(timing.rules[1].function, 5);
    EXPECT_TRUE(timing.rules[1].periodic);
    EXPECT_EQ(std::llround(timing.passAnsweredUs), 110028);
    EXPECT_NEAR(timing.busLoad, 110027.7778 / 500000.0, 1e-9);
}

// Values the editor refuses are timed as the device would get them, not as the editor's defaults:
// a time-out that is no number becomes 1000 ms, a cyclic delay of -5 ms wraps to 2^32 - 5 ms.
TEST(BusTimingTest, InvalidEditorValuesAreTimedAsTheDeviceGetsThem)
{
    CommParameters parameters;
    parameters.baudRate = 3;
    parameters.timeout = "abc";
    parameters.cyclicDelay = "-5";
    AccessTables tables = blankAccessTables();
    rule(tables.read, AccessTableKind::Read, 1, "Holding Register", "2", "1000");
    const BusTiming timing = estimateBusTiming(parameters, tables, 0);
    ASSERT_EQ(timing.rules.size(), 1u);
    const double cyclicUs = 1000.0 * 4294967291.0;
    EXPECT_NEAR(timing.rules[0].answeredUs, 25000.0 + cyclicUs, 1e-3);
    EXPECT_NEAR(timing.rules[0].unansweredUs, 1011979.1667 + cyclicUs, 1e-3);
}

} // namespace
} // namespace telvan
