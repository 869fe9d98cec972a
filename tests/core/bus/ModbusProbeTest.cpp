// The probe against real libmodbus slaves: over Modbus TCP on 127.0.0.1 and over RTU on a
// pseudo-terminal, as a USB adapter would be opened.
#include "bus/ModbusProbe.h"
#include "analysis/BusTiming.h"
#include "bus/ProbeReport.h"

#include "ModbusTestSlave.h"
#include "RuleTables.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace telvan {
namespace {

using test::ModbusTestSlave;
using test::RuleCells;
using namespace std::chrono_literals;

CommParameters parametersWithTimeout(const char* timeoutMs)
{
    CommParameters parameters;
    parameters.timeout = timeoutMs;
    return parameters;
}

std::unique_ptr<ModbusLink> openLink(const ProbeEndpoint& endpoint,
                                     const CommParameters& parameters)
{
    PortOpenFailure failure;
    std::unique_ptr<ModbusLink> link = ModbusLink::open(endpoint, parameters, failure);
    EXPECT_TRUE(link) << "open failed: " << failure.detail;
    return link;
}

ProbeEndpoint tcpTo(const ModbusTestSlave& slave)
{
    return {.host = "127.0.0.1", .tcpPort = slave.port()};
}

// roundTripUs is in microseconds; this puts the time-out bounds in the same unit.
std::int64_t microseconds(std::chrono::milliseconds ms)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(ms).count();
}

// The slave's values that the read table below picks up.
void fillSlave(ModbusTestSlave& slave)
{
    // Holding 11 is 0xFFFE so the full 16 bits must arrive. Coil 4 and input 1 stay off, so the
    // bit patterns show gaps.
    slave.setHoldingRegister(10, 0x1234);
    slave.setHoldingRegister(11, 0xFFFE);
    slave.setInputRegister(5, 0xBEEF);
    slave.setCoil(3, true);
    slave.setCoil(5, true);
    slave.setInput(0, true);
}

// The cells are slave, type, address, count and position. A sixth cell is the start bit, and a
// seventh Y turns on the byte swap, as the layout checked in expectReadValuesPlaced shows.
const std::initializer_list<RuleCells> kReadRules = {
    {"1", "Holding Register", "10", "2", "0"},
    {"1", "Input Register", "5", "1", "4", "0", "Y"},
    {"1", "Coil Status", "3", "3", "6", "6"},
    {"1", "Input Status", "0", "2", "8", "2"},
};

// Bytes 4 and 5 hold 0xBEEF swapped by the rule's Y. Byte 9 lies past every rule, so it stays zero
// and unmarked. Bytes 0 to 8 are all marked filled, byte 7 included, though only its bit 0 came
// from a coil.
void expectReadValuesPlaced(const ProbePass& pass)
{
    for (const RuleOutcome& outcome : pass.outcomes)
        EXPECT_EQ(outcome.status, ProbeStatus::Answered)
            << outcomeStatusText(outcome, builtInTexts());
    EXPECT_EQ(pass.answered, 4);
    EXPECT_EQ(pass.outcomes[0].values, (std::vector<std::uint16_t>{0x1234, 0xFFFE}));
    EXPECT_EQ(pass.outcomes[2].values, (std::vector<std::uint16_t>{1, 0, 1}));
    const std::vector<std::uint8_t> expected = {0x12, 0x34, 0xFF, 0xFE, 0xEF, 0xBE,
                                                // coils 3, 4, 5 at bits 6, 7 of byte 6, bit 0
                                                // of byte 7; inputs 0, 1 at bits 2, 3 of byte 8
                                                0x40, 0x01, 0x04};
    for (std::size_t byte = 0; byte < expected.size(); ++byte)
        EXPECT_EQ(pass.readArea[byte], expected[byte]) << "byte " << byte;
    EXPECT_EQ(pass.readArea[9], 0);
    for (std::size_t byte = 0; byte <= 9; ++byte)
        EXPECT_EQ(pass.readFilled.test(byte), byte < 9) << "byte " << byte;
}

TEST(ModbusProbeTest, ReadsOverTcpAndPlacesTheValues)
{
    const auto slave = ModbusTestSlave::tcp(1);
    fillSlave(*slave);
    const auto link = openLink(tcpTo(*slave), parametersWithTimeout("1000"));
    ASSERT_TRUE(link);
    const ProbePass pass = runProbe(
        *link,
        probeRules(test::ruleTable(AccessTableKind::Read, kReadRules), AccessTableKind::Read), {},
        {});
    expectReadValuesPlaced(pass);
    // One request reaches the slave per rule.
    EXPECT_EQ(slave->answered(), 4);
}

// One model of a pass: the probe's estimate for the rules it reached is the figure the editor,
// `timing` and the bench run give, whatever line the probe took; beside it the same without
// the cyclic delays the probe does not wait.
TEST(ModbusProbeTest, TheProbesEstimateIsTheOneTimingModel)
{
    // The link is TCP, but baud, parity and a 20 ms cyclic delay are set; the estimate must still
    // equal the serial model built from these same parameters and tables.
    const auto slave = ModbusTestSlave::tcp(1);
    fillSlave(*slave);
    CommParameters parameters = parametersWithTimeout("1000");
    parameters.baudRate = 4; // 19200
    parameters.parity = 2;
    parameters.cyclicDelay = "20";
    AccessTables tables{test::ruleTable(AccessTableKind::Read, kReadRules),
                        blankAccessTable(AccessTableKind::Write)};
    const auto link = openLink(tcpTo(*slave), parameters);
    ASSERT_TRUE(link);
    const std::vector<ProbeRule> rules = probeRules(tables.read, AccessTableKind::Read);
    const ProbePass pass = runProbe(*link, rules, {}, {});
    ASSERT_EQ(pass.answered, 4);
    const BusTiming model = estimateBusTiming(parameters, tables);
    ASSERT_GT(model.passAnsweredUs, 80000.0); // 4 rules of at least 20 ms each
    const ProbeEstimate estimate =
        probeEstimate(parameters, tables, AccessTableKind::Read, rules, pass);
    EXPECT_DOUBLE_EQ(estimate.passUs, model.passAnsweredUs);
    // The probe does not wait the delays, so this figure drops 20 ms for each of the 4 answered
    // rules.
    EXPECT_DOUBLE_EQ(estimate.withoutDelayUs, model.passAnsweredUs - 4 * 20000.0);
    const std::string said = probeTimingText(12000, estimate, true, builtInTexts());
    char figure[32];
    // Looks for the model's figure, printed to one decimal in milliseconds and followed by " (",
    // inside the text.
    std::snprintf(figure, sizeof figure, "%.1f ms (", model.passAnsweredUs / 1000.0);
    EXPECT_NE(said.find(figure), std::string::npos) << said;
    EXPECT_NE(said.find("without the cyclic delay"), std::string::npos) << said;
    EXPECT_NE(said.find("serial line"), std::string::npos) << said;
}

// The values go straight into CommParameters; the instantiation's comments read {3, 2, 0} as 9600
// 8E1 and {7, 0, 1} as 115200 8N2.
struct SerialCase
{
    int baudIndex; // into the baud rate list
    int parity;
    int stopBits;
};

class ModbusProbeRtuTest : public testing::TestWithParam<SerialCase>
{};

TEST_P(ModbusProbeRtuTest, ReadsTimesOutAndReportsExceptionsOnASerialLine)
{
    const auto slave = ModbusTestSlave::rtu(1);
    fillSlave(*slave);
    CommParameters parameters = parametersWithTimeout("300");
    parameters.baudRate = GetParam().baudIndex;
    parameters.parity = GetParam().parity;
    parameters.stopBits = GetParam().stopBits;
    const auto link = openLink({.serialPort = slave->device()}, parameters);
    ASSERT_TRUE(link);

    // The same reads and the same layout as over TCP, at each line setting.
    ProbePass pass = runProbe(
        *link,
        probeRules(test::ruleTable(AccessTableKind::Read, kReadRules), AccessTableKind::Read), {},
        {});
    expectReadValuesPlaced(pass);

    // Slave 9 is not on the line; address 190 + 20 registers runs past the slave's 200.
    pass = runProbe(*link,
                    probeRules(test::ruleTable(AccessTableKind::Read,
                                               {{"9", "Holding Register", "0", "1", "0"},
                                                {"1", "Holding Register", "190", "20", "0"},
                                                {"1", "Holding Register", "10", "1", "0"}}),
                               AccessTableKind::Read),
                    {}, {});
    // Slave 9 never answers: its round trip is at least the 300 ms time-out and under a second.
    EXPECT_EQ(pass.outcomes[0].status, ProbeStatus::TimedOut);
    EXPECT_GE(pass.outcomes[0].roundTripUs, microseconds(300ms));
    EXPECT_LT(pass.outcomes[0].roundTripUs, microseconds(300ms + 700ms));
    // Exception code 2 is the Modbus illegal data address, here for registers 190 to 209.
    EXPECT_EQ(pass.outcomes[1].status, ProbeStatus::Exception);
    EXPECT_EQ(pass.outcomes[1].exception, 2);
    // The line is clean again after both: the next rule is answered.
    EXPECT_EQ(pass.outcomes[2].status, ProbeStatus::Answered);
    EXPECT_EQ(pass.answered, 1);
    EXPECT_EQ(pass.timedOut, 1);
    // Only the exception counts as failed; the time-out has its own count.
    EXPECT_EQ(pass.failed, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ModbusProbeRtuTest,
                         testing::Values(SerialCase{3, 2, 0},   // 9600 8E1
                                         SerialCase{7, 0, 1})); // 115200 8N2

TEST(ModbusProbeTest, WritesOnlyWhenAskedAndSendsTheBytesAtPosition)
{
    const auto slave = ModbusTestSlave::tcp(1);
    // The rules take their values from writeArea at their positions: bytes 100 to 103 high byte
    // first, the swapped rule at byte 102, and three coils from bit 1 of byte 104.
    const std::vector<ProbeRule> rules =
        probeRules(test::ruleTable(AccessTableKind::Write,
                                   {{"1", "Holding Register", "20", "2", "100"},
                                    {"1", "Holding Register", "30", "1", "102", "0", "Y"},
                                    {"1", "Coil Status", "8", "3", "104", "1"}}),
                   AccessTableKind::Write);
    ProbeOptions options;
    options.writeArea[100] = 0x01;
    options.writeArea[101] = 0x02;
    options.writeArea[102] = 0x03;
    options.writeArea[103] = 0x04;
    options.writeArea[104] = 0b0000'1010; // bits 1, 2, 3 = 1, 0, 1
    const auto link = openLink(tcpTo(*slave), parametersWithTimeout("1000"));
    ASSERT_TRUE(link);

    // With sendWrites off, nothing reaches the slave, yet the values the rules would send are
    // still filled in.
    ProbePass pass = runProbe(*link, rules, options, {});
    EXPECT_EQ(pass.notSent, 3);
    EXPECT_EQ(slave->answered(), 0);
    EXPECT_EQ(pass.outcomes[0].values, (std::vector<std::uint16_t>{0x0102, 0x0304}));

    options.sendWrites = true;
    pass = runProbe(*link, rules, options, {});
    EXPECT_EQ(pass.answered, 3);
    EXPECT_EQ(slave->holdingRegister(20), 0x0102);
    EXPECT_EQ(slave->holdingRegister(21), 0x0304);
    // Bytes 102 and 103 are 0x03 and 0x04; the swap sends them as 0x0403.
    EXPECT_EQ(slave->holdingRegister(30), 0x0403); // swapped
    // Bits 1, 2 and 3 of 0b1010 are 1, 0 and 1, so coils 8 and 10 are set and coil 9 is cleared.
    EXPECT_TRUE(slave->coil(8));
    EXPECT_FALSE(slave->coil(9));
    EXPECT_TRUE(slave->coil(10));
}

TEST(ModbusProbeTest, StopsBeforeTheNextRule)
{
    const auto slave = ModbusTestSlave::tcp(1);
    const std::vector<ProbeRule> rules = probeRules(
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "1", "0"},
                                                {"1", "Holding Register", "1", "1", "2"},
                                                {"1", "Holding Register", "2", "1", "4"}}),
        AccessTableKind::Read);
    const auto link = openLink(tcpTo(*slave), parametersWithTimeout("1000"));
    ASSERT_TRUE(link);
    std::stop_source stop;
    // The callback runs after each rule and asks to stop at once. The check before the next rule
    // ends the pass, leaving one answered request and the rest NotRun.
    const ProbePass pass = runProbe(*link, rules, {}, stop.get_token(),
                                    [&](std::size_t, const RuleOutcome&) { stop.request_stop(); });
    EXPECT_TRUE(pass.stopped);
    EXPECT_EQ(pass.outcomes[0].status, ProbeStatus::Answered);
    EXPECT_EQ(pass.outcomes[1].status, ProbeStatus::NotRun);
    EXPECT_EQ(pass.outcomes[2].status, ProbeStatus::NotRun);
    EXPECT_EQ(slave->answered(), 1);
}

TEST(ModbusProbeTest, PortsThatCannotBeOpenedSayWhy)
{
    test::TempDir folder;
    test::writeFile(folder / "plain-file", "not a port");
    const auto failureFor = [](const ProbeEndpoint& endpoint) {
        PortOpenFailure failure;
        EXPECT_FALSE(ModbusLink::open(endpoint, CommParameters{}, failure));
        return failure.kind;
    };
    // A path that does not exist and a regular file that is no serial device each have their own
    // failure kind.
    EXPECT_EQ(failureFor({.serialPort = "/dev/ttyUSB-none-such"}), PortFailure::Missing);
    EXPECT_EQ(failureFor({.serialPort = (folder / "plain-file").string()}), PortFailure::NotSerial);

    // A port nobody listens on any more.
    int closedPort = 0;
    {
        const auto slave = ModbusTestSlave::tcp(1);
        closedPort = slave->port();
    }
    EXPECT_EQ(failureFor({.host = "127.0.0.1", .tcpPort = closedPort}), PortFailure::Other);
}

TEST(ModbusProbeTest, APortHeldByAnotherProcessIsBusy)
{
    const auto slave = ModbusTestSlave::rtu(1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child opens the device, takes an exclusive flock, reports through the pipe, then pauses
    // holding the lock. _exit keeps it from running the parent's test teardown.
    const pid_t holder = fork();
    ASSERT_NE(holder, -1);
    if (holder == 0) {
        const int fd = open(slave->device().c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd != -1 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child reports, so the open below is tried only while the lock is held.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    PortOpenFailure failure;
    EXPECT_FALSE(ModbusLink::open({.serialPort = slave->device()}, CommParameters{}, failure));
    EXPECT_EQ(failure.kind, PortFailure::Busy);
    // Killing and reaping the child closes its descriptor, which releases the flock.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // Free again once the other process is gone.
    EXPECT_TRUE(ModbusLink::open({.serialPort = slave->device()}, CommParameters{}, failure))
        << failure.detail;
}

TEST(ModbusProbeTest, TcpEndpointsParse)
{
    // Without a port, the Modbus TCP default 502 is taken; a bracketed host is an IPv6 address
    // with its brackets dropped.
    EXPECT_EQ(tcpEndpoint("10.0.0.5")->tcpPort, 502);
    EXPECT_EQ(tcpEndpoint("gw.local:1502")->host, "gw.local");
    EXPECT_EQ(tcpEndpoint("gw.local:1502")->tcpPort, 1502);
    EXPECT_EQ(tcpEndpoint("[::1]:15")->host, "::1");
    // Rejected: empty text, an empty port, port 0, a port above 65535, a non-numeric port and an
    // unclosed bracket.
    for (const char* bad : {"", "host:", "host:0", "host:70000", "host:x", "[::1"})
        EXPECT_FALSE(tcpEndpoint(bad)) << bad;
}

} // namespace
} // namespace telvan
