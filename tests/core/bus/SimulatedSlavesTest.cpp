// The simulated slaves against real masters: the probe and a plain libmodbus master, over Modbus
// TCP on 127.0.0.1 (a port the system picks) and over RTU on a pseudo-terminal the server makes.
#include "bus/SimulatedSlaves.h"
#include "bus/BusScan.h"
#include "bus/SlaveServer.h"

#include "RuleTables.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>
#include <mutex>
#include <numeric>

namespace telvan {
namespace {

// Slave 1 has two overlapping register rules (one block, 100 to 114), slave 17 coils read and
// written apart (0 to 11 and 20 to 23), slave 5 input registers, slave 2 one discrete input, slave
// 3 a register written; row 3 of the Read table is disabled, so slave 9 is not served.
Configuration plant()
{
    // The Read rules give slave 1 the overlapping blocks 100 to 109 and 105 to 114, which the
    // ranges test expects merged into one block of 15. The Write rules add slave 3's register 5
    // and slave 17's coils 20 to 23, served beside the coils the Read table names.
    AccessTables tables{
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "100", "10", "0"},
                                                {"1", "Holding Register", "105", "10", "20"},
                                                {"9", "Holding Register", "0", "1", "50"},
                                                {"17", "Coil Status", "0", "12", "40"},
                                                {"5", "Input Register", "30001", "2", "60"},
                                                {"2", "Input Status", "7", "1", "70"}}),
        test::ruleTable(AccessTableKind::Write, {{"3", "Holding Register", "5", "1", "0"},
                                                 {"17", "Coil Status", "20", "4", "2"}})};
    // Putting "N" in the enable column drops the slave 9 rule. Slave 9 is then missing from
    // slaveIds, and validRules keeps five of the six Read rules.
    tables.read.set(accessColumnOf(AccessTableKind::Read, access::kEnable), 3, "N");
    // Empty communication parameters leave the line at its defaults, so the RTU tests pass their
    // own SerialLine to both ends.
    return configurationOf({}, std::move(tables), {});
}

// What the listener heard, from the server's thread.
struct Heard
{
    // The listener runs on the server's thread while the test reads on its own, so both sides take
    // this mutex.
    std::mutex mutex;
    std::vector<ServedRequest> requests;

    // The lambda captures this, so Heard must outlive the server. Each test declares Heard before
    // the server's unique_ptr, so the server is destroyed first.
    SlaveServer::Listener listener()
    {
        return [this](const ServedRequest& served) {
            const std::lock_guard lock(mutex);
            requests.push_back(served);
        };
    }
    // Copies the write requests under the lock, giving the caller a snapshot that later requests
    // cannot change.
    std::vector<ServedRequest> writes()
    {
        const std::lock_guard lock(mutex);
        std::vector<ServedRequest> found;
        for (const ServedRequest& request : requests)
            if (request.write())
                found.push_back(request);
        return found;
    }
};

// On failure the returned pointer is null and the EXPECT reports the failure detail. Callers still
// ASSERT_TRUE before using it.
std::unique_ptr<SlaveServer> startServer(SimulatedSlaves slaves, SlaveServerSetup setup,
                                         Heard& heard)
{
    PortOpenFailure failure;
    std::unique_ptr<SlaveServer> server =
        SlaveServer::start(std::move(slaves), std::move(setup), heard.listener(), failure);
    EXPECT_TRUE(server) << failure.detail;
    return server;
}

struct Master
{
    // A response timeout of 0 s plus 300000 µs is 300 ms. The connect is expected to succeed, and
    // errno's text explains it if not.
    explicit Master(modbus_t* context) : modbus(context)
    {
        modbus_set_response_timeout(modbus, 0, 300000);
        EXPECT_EQ(modbus_connect(modbus), 0) << modbus_strerror(errno);
    }
    // Master owns the libmodbus context it was given, so it closes and frees it here.
    ~Master()
    {
        modbus_close(modbus);
        modbus_free(modbus);
    }
    // The exception a read of holding registers met (0 when answered), or -1 for no answer.
    int readRegistersFails(int slave, int address, int count)
    {
        // One context serves every slave, so the unit ID is set before each read.
        modbus_set_slave(modbus, slave);
        std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
        // modbus_read_registers returns the number of registers read, so a full answer equals
        // count.
        if (modbus_read_registers(modbus, address, count, values.data()) == count)
            return 0;
        // libmodbus reports a Modbus exception as MODBUS_ENOBASE plus its code, so codes 1 to 19
        // are mapped back. For example, illegal data address arrives as ENOBASE+2 and yields 2. A
        // timeout or other errno yields -1.
        return errno > MODBUS_ENOBASE && errno < MODBUS_ENOBASE + 20 ? errno - MODBUS_ENOBASE : -1;
    }
    modbus_t* modbus;
};

// Keeps only the rules probeRules marks valid; the disabled row is not among them.
std::vector<ProbeRule> validRules(const Configuration& configuration, AccessTableKind kind)
{
    std::vector<ProbeRule> rules = probeRules(configuration.tables.table(kind), kind);
    std::erase_if(rules, [](const ProbeRule& rule) { return !rule.valid; });
    return rules;
}

// Ranges come out ordered by slave and then by first address. Slave 17's coils stay two ranges
// because 12 to 19 lie between them, while slave 1's blocks touch and merge into 100 to 114.
TEST(SimulatedSlavesTest, ServesTheUnionOfTheRulesRangesPerSlaveAndTable)
{
    const SimulatedSlaves slaves = SimulatedSlaves::fromConfiguration(plant());
    EXPECT_EQ(slaves.slaveIds(), (std::vector<int>{1, 2, 3, 5, 17}));
    EXPECT_EQ(slaveIdsText(slaves.slaveIds()), "1-3, 5, 17");
    // Runs of three or more IDs collapse to a range: 9, 10 and 11 become "9-11". The pair 4, 5
    // stays listed one by one, as does the pair 5, 9 in the slave list's "1-3, 5, 17".
    EXPECT_EQ(slaveIdsText({4, 5, 9, 10, 11, 247}), "4, 5, 9-11, 247");
    std::vector<std::tuple<int, PointTable, int, int>> ranges;
    for (const ServedRange& range : slaves.ranges())
        ranges.emplace_back(range.slave, range.table, range.first, range.count);
    EXPECT_EQ(ranges, (std::vector<std::tuple<int, PointTable, int, int>>{
                          {1, PointTable::HoldingRegisters, 100, 15},
                          {2, PointTable::DiscreteInputs, 7, 1},
                          {3, PointTable::HoldingRegisters, 5, 1},
                          {5, PointTable::InputRegisters, 30001, 2},
                          {17, PointTable::Coils, 0, 12},
                          {17, PointTable::Coils, 20, 4}}));
}

TEST(SimulatedSlavesTest, ValueSourcesAndAValuesFile)
{
    // fixed takes a number up to 65535. Anything past 16 bits, a missing number or an unknown word
    // yields no source.
    const std::pair<const char*, std::optional<ValueSource::Kind>> texts[] = {
        {"zero", ValueSource::Kind::Zero},
        {"counter", ValueSource::Kind::Counter},
        {"random", ValueSource::Kind::Random},
        {"fixed:65535", ValueSource::Kind::Fixed},
        {"fixed:65536", std::nullopt},
        {"fixed:", std::nullopt},
        {"ones", std::nullopt}};
    for (const auto& [text, kind] : texts) {
        const std::optional<ValueSource> source = valueSourceOf(text);
        // Mapping a missing source to nullopt lets a refused text compare equal to an expected
        // nullopt.
        EXPECT_EQ(source ? std::optional(source->kind) : std::nullopt, kind) << text;
    }

    // Register 114 is the last of the merged block and holds 7; 115 is just past it, so no value
    // is served there.
    SimulatedSlaves counting =
        SimulatedSlaves::fromConfiguration(plant(), *valueSourceOf("fixed:7"));
    EXPECT_EQ(counting.value(1, PointTable::HoldingRegisters, 114), 7);
    EXPECT_EQ(counting.value(17, PointTable::Coils, 3), 1); // a bit holds 1 for any N but 0
    EXPECT_EQ(counting.value(1, PointTable::HoldingRegisters, 115), std::nullopt);

    SimulatedSlaves counter =
        SimulatedSlaves::fromConfiguration(plant(), *valueSourceOf("counter"));
    // Three ticks from counter leave the input register at 3.
    counter.tick();
    counter.tick();
    counter.tick();
    EXPECT_EQ(counter.value(5, PointTable::InputRegisters, 30002), 3);
    EXPECT_EQ(counter.value(17, PointTable::Coils, 0), 1);

    // Semicolons and Windows-1252, as a spreadsheet in a German locale saves it.
    SimulatedSlaves filled = SimulatedSlaves::fromConfiguration(plant());
    const SimulatedSlaves::ValuesRead read = filled.setValuesFromCsv(
        "slave;type;address;value\r\n1;Holding Register;101;4660\r\n17;coil;21;1\r\n"
        "5;input;30002;-1\r\n9;holding;0;1\r\n2;Gr\xF6\xDF"
        "e;7;1\r\n17;Coil Status;22;2\r\n1;holding;2147483647;1\r\n17;coil;2147483647;1\r\n"
        "1;holding;-2147483648;1\r\n");
    // A refused row does not fail the whole file; failure is kept for a file that cannot be read
    // at all.
    EXPECT_FALSE(read.failure);
    EXPECT_EQ(filled.value(1, PointTable::HoldingRegisters, 101), 4660);
    EXPECT_EQ(filled.value(17, PointTable::Coils, 21), 1);
    EXPECT_EQ(read.refused,
              (std::vector<std::string>{
                  "line 4: the value is outside 0 to 65535",
                  "line 5: no rule reads or writes holding registers 0 of slave 9",
                  "line 6: the type is not one of Coil Status, Input Status, Holding Register, "
                  "Input Register",
                  "line 7: the value is outside 0 to 1",
                  "line 8: no rule reads or writes holding registers 2147483647 of slave 1",
                  "line 9: no rule reads or writes coils 2147483647 of slave 17",
                  "line 10: no rule reads or writes holding registers -2147483648 of slave 1"}));

    // A file without a header line: its first line is a row like any other.
    SimulatedSlaves headless = SimulatedSlaves::fromConfiguration(plant());
    // Commas work as the separator too. The first line holds numbers where a header has names, so
    // it is applied as a row.
    const SimulatedSlaves::ValuesRead first =
        headless.setValuesFromCsv("1,holding,100,7\n1,holding,101,8\n");
    EXPECT_TRUE(first.refused.empty());
    EXPECT_EQ(headless.value(1, PointTable::HoldingRegisters, 100), 7);
    EXPECT_EQ(headless.value(1, PointTable::HoldingRegisters, 101), 8);
    // A file that is no CSV sets nothing and says why.
    const SimulatedSlaves::ValuesRead utf16 = headless.setValuesFromCsv(std::string("\xFF\xFE"
                                                                                    "1\0,\0",
                                                                                    6));
    // The string above is six bytes built with an explicit length, since its NUL bytes would end a
    // C string. It begins with the UTF-16 little-endian byte order mark, and the failure text
    // names UTF-16.
    ASSERT_TRUE(utf16.failure);
    EXPECT_NE(utf16.failure->find("UTF-16"), std::string::npos) << *utf16.failure;
}

TEST(SimulatedSlavesTest, TcpServesTheProbeAndAPlainMaster)
{
    const Configuration configuration = plant();
    Heard heard;
    // Port 0 lets the system pick a free port; tcpPort() reports the one bound.
    const std::unique_ptr<SlaveServer> server =
        startServer(SimulatedSlaves::fromConfiguration(configuration, *valueSourceOf("fixed:1234")),
                    {.tcpHost = "127.0.0.1", .tcpPort = 0}, heard);
    ASSERT_TRUE(server);
    ASSERT_GT(server->tcpPort(), 0);
    EXPECT_EQ(server->where(), "127.0.0.1:" + std::to_string(server->tcpPort()));

    // The probe: every rule of the Read table answers with the chosen values.
    PortOpenFailure failure;
    const std::unique_ptr<ModbusLink> link =
        ModbusLink::open({.host = "127.0.0.1", .tcpPort = server->tcpPort()}, SerialLine{},
                         std::chrono::milliseconds(300), failure);
    ASSERT_TRUE(link) << failure.detail;
    const std::vector<ProbeRule> rules = validRules(configuration, AccessTableKind::Read);
    ASSERT_EQ(rules.size(), 5u);
    // The outcomes line up with the rules by index.
    const ProbePass pass = runProbe(*link, rules, {}, {});
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const RuleOutcome& outcome = pass.outcomes[index];
        EXPECT_EQ(outcome.status, ProbeStatus::Answered) << "row " << rules[index].row;
        for (const std::uint16_t value : outcome.values)
            EXPECT_EQ(value, rules[index].bits() ? 1 : 1234) << "row " << rules[index].row;
    }

    Master master(modbus_new_tcp("127.0.0.1", server->tcpPort()));
    // Exception 2 is Modbus's illegal data address. A read is answered only when every register
    // lies inside one served block, so 110 to 114 passes and any register outside 100 to 114
    // refuses.
    EXPECT_EQ(master.readRegistersFails(1, 110, 5), 0); // across the two rules' ranges
    EXPECT_EQ(master.readRegistersFails(1, 99, 2), 2);  // begins before them
    EXPECT_EQ(master.readRegistersFails(1, 114, 2), 2); // runs past them
    EXPECT_EQ(master.readRegistersFails(17, 0, 1), 2);  // coils only
    EXPECT_EQ(master.readRegistersFails(9, 0, 1), -1);  // a disabled rule's slave: no answer
    modbus_set_slave(master.modbus, 1);
    // The PDU is slave 1, function 0x08 with four zero bytes, sent raw since none of the served
    // functions is diagnostics.
    std::uint8_t diagnostics[] = {1, 0x08, 0, 0, 0, 0};
    ASSERT_GT(modbus_send_raw_request(master.modbus, diagnostics, sizeof diagnostics), 0);
    std::uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH];
    // Nine bytes are the seven-byte TCP header, the function with its high bit set, and the
    // exception code.
    ASSERT_EQ(modbus_receive_confirmation(master.modbus, reply), 9);
    EXPECT_EQ(reply[7], 0x88); // exception 1: a function no slave here serves
    EXPECT_EQ(reply[8], 1);

    // A write changes what a later read returns, and is heard.
    modbus_set_slave(master.modbus, 3);
    // modbus_write_register returns 1 once the single register is written.
    ASSERT_EQ(modbus_write_register(master.modbus, 5, 77), 1);
    std::uint16_t value = 0;
    ASSERT_EQ(modbus_read_registers(master.modbus, 5, 1, &value), 1);
    EXPECT_EQ(value, 77);
    // Only the one write counts, because writes() leaves out the reads around it.
    const std::vector<ServedRequest> writes = heard.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].slave, 3);
    // 6 is the Modbus function for writing a single register.
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].address, 5);
    EXPECT_EQ(writes[0].written, std::vector<std::uint16_t>{77});
}

TEST(SimulatedSlavesTest, RtuOnAPseudoTerminalAtTwoLineSettings)
{
    const Configuration configuration = plant();
    const std::vector<ProbeRule> rules = validRules(configuration, AccessTableKind::Read);
    // Two settings differing in baud, parity and stop bits; the master below maps parity 2 to 'E'
    // and anything else to 'N'.
    for (const SerialLine line : {SerialLine{.baudRate = 9600, .parity = 0, .stopBits = 1},
                                  SerialLine{.baudRate = 19200, .parity = 2, .stopBits = 2}}) {
        SCOPED_TRACE(line.baudRate);
        Heard heard;
        const std::unique_ptr<SlaveServer> server = startServer(
            SimulatedSlaves::fromConfiguration(configuration, *valueSourceOf("fixed:42")),
            {.serialPort = kPseudoTerminalPort, .line = line}, heard);
        ASSERT_TRUE(server);
        {
            PortOpenFailure failure;
            const std::unique_ptr<ModbusLink> link = ModbusLink::open(
                {.serialPort = server->device()}, line, std::chrono::milliseconds(300), failure);
            ASSERT_TRUE(link) << failure.detail;
            const ProbePass pass = runProbe(*link, rules, {}, {});
            EXPECT_EQ(pass.answered, 5);
            // The first valid rule is slave 1's registers 100 to 109, hence ten values of 42.
            EXPECT_EQ(pass.outcomes[0].values, std::vector<std::uint16_t>(10, 42));
        }
        Master master(modbus_new_rtu(server->device().c_str(), static_cast<int>(line.baudRate),
                                     line.parity == 2 ? 'E' : 'N', 8, line.stopBits));
        EXPECT_EQ(master.readRegistersFails(9, 0, 1), -1); // unanswered, and the line stays in step
        EXPECT_EQ(master.readRegistersFails(1, 100, 15), 0);
        // 90 lies before the served block, so the answer is exception 2.
        EXPECT_EQ(master.readRegistersFails(1, 90, 1), 2);
        modbus_set_slave(master.modbus, 17);
        const std::uint8_t coils[] = {1, 0, 1, 1};
        // Coils 20 to 23 are served only because the Write table names them.
        ASSERT_EQ(modbus_write_bits(master.modbus, 20, 4, coils), 4);
        std::uint8_t read[4] = {};
        ASSERT_EQ(modbus_read_bits(master.modbus, 20, 4, read), 4);
        EXPECT_EQ(std::vector<std::uint8_t>(read, read + 4),
                  std::vector<std::uint8_t>(coils, coils + 4));
        // One write is heard for the four coils, with each coil's state widened to 16 bits.
        ASSERT_EQ(heard.writes().size(), 1u);
        EXPECT_EQ(heard.writes()[0].written, (std::vector<std::uint16_t>{1, 0, 1, 1}));
    }
}

TEST(SimulatedSlavesTest, FaultsOnPurposeReachTheProbeAsItsStatuses)
{
    const Configuration configuration = plant();
    SimulatedSlaves slaves = SimulatedSlaves::fromConfiguration(configuration);
    // Slave 1 never answers and slave 17 answers exception 4 to every request. badCrc below
    // corrupts the CRC of slave 2's replies.
    slaves.setFaults({.silent = {1}, .exceptions = {{17, 4}}});
    Heard heard;
    const SerialLine line{.baudRate = 38400, .parity = 1, .stopBits = 1};
    const std::unique_ptr<SlaveServer> server = startServer(
        std::move(slaves), {.serialPort = kPseudoTerminalPort, .line = line, .badCrc = {2}}, heard);
    ASSERT_TRUE(server);
    PortOpenFailure failure;
    const std::unique_ptr<ModbusLink> link = ModbusLink::open(
        {.serialPort = server->device()}, line, std::chrono::milliseconds(200), failure);
    ASSERT_TRUE(link) << failure.detail;
    const std::vector<ProbeRule> rules = validRules(configuration, AccessTableKind::Read);
    const ProbePass pass = runProbe(*link, rules, {}, {});
    // Slave 1 has two rules, so its entry is the last one's outcome; both time out alike.
    std::map<int, RuleOutcome> bySlave;
    for (std::size_t index = 0; index < rules.size(); ++index)
        bySlave[rules[index].slave] = pass.outcomes[index];
    // The silent slave shows up as TimedOut after the link's 200 ms.
    EXPECT_EQ(bySlave[1].status, ProbeStatus::TimedOut);
    EXPECT_EQ(bySlave[17].status, ProbeStatus::Exception);
    EXPECT_EQ(bySlave[17].exception, 4);
    EXPECT_EQ(bySlave[2].status, ProbeStatus::BadReply);
    ASSERT_TRUE(bySlave[2].fault);
    EXPECT_EQ(bySlave[2].fault->message, Msg::ReplyBadCrc);
    EXPECT_EQ(bySlave[5].status, ProbeStatus::Answered);
}

TEST(SimulatedSlavesTest, APortThatCannotBeOpenedIsSaid)
{
    Heard heard;
    PortOpenFailure failure;
    // A device path that does not exist is reported as Missing.
    EXPECT_FALSE(SlaveServer::start(SimulatedSlaves::fromConfiguration(plant()),
                                    {.serialPort = "/dev/ttyDOESNOTEXIST"}, heard.listener(),
                                    failure));
    EXPECT_EQ(failure.kind, PortFailure::Missing);
    const std::unique_ptr<SlaveServer> first = startServer(
        SimulatedSlaves::fromConfiguration(plant()), {.tcpHost = "127.0.0.1", .tcpPort = 0}, heard);
    ASSERT_TRUE(first);
    // The same failure object is reused; binding a port the first server holds reports Busy.
    EXPECT_FALSE(SlaveServer::start(SimulatedSlaves::fromConfiguration(plant()),
                                    {.tcpHost = "127.0.0.1", .tcpPort = first->tcpPort()},
                                    heard.listener(), failure));
    EXPECT_EQ(failure.kind, PortFailure::Busy);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// The scan list holds twelve settings with the project's own first. scanLineSettings without a
// project setting gives twelve as well.
TEST(BusScanTest, SettingsAndIdsToTry)
{
    const std::vector<SerialLine> lines =
        scanLineSettings(SerialLine{.baudRate = 19200, .parity = 0, .stopBits = 1});
    ASSERT_EQ(lines.size(), 12u); // the project's 19200 none is not tried twice
    EXPECT_EQ(lines[0].baudRate, 19200u);
    EXPECT_EQ(lines[1].baudRate, 9600u);
    EXPECT_EQ(lines[1].parity, 2); // even first, as most installations run
    EXPECT_EQ(scanLineSettings(std::nullopt).size(), 12u);
    // IDs may mix ranges and single numbers, with spaces after commas. The result comes back
    // sorted: "1-3,7, 5" gives 1, 2, 3, 5, 7.
    EXPECT_EQ(scanIdsOf("1-3,7, 5"), (std::vector<int>{1, 2, 3, 5, 7}));
    EXPECT_EQ(scanIdsOf("247"), std::vector<int>{247});
    // Refused are IDs outside 1 to 247, a reversed range, an empty text or element, a non-number,
    // and a range without an end.
    for (const char* bad : {"0-5", "1-248", "5-1", "", "a", "1,,2", "3-"})
        EXPECT_EQ(scanIdsOf(bad), std::nullopt) << bad;
}

// Slave IDs in the order the scan found them, with repeats when several settings find the same
// slave.
std::vector<int> foundIds(const ScanRun& run)
{
    std::vector<int> ids;
    for (const ScanFind& find : run.found)
        ids.push_back(find.slave);
    return ids;
}

TEST(BusScanTest, FindsExactlyTheServedSlavesOverTcpAndRtu)
{
    // IDs 1 to 20, so the scan also asks many IDs that no rule names.
    std::vector<int> ids(20);
    std::iota(ids.begin(), ids.end(), 1);
    Heard heard;
    const std::unique_ptr<SlaveServer> tcp = startServer(
        SimulatedSlaves::fromConfiguration(plant()), {.tcpHost = "127.0.0.1", .tcpPort = 0}, heard);
    ASSERT_TRUE(tcp);
    // An empty list of line settings is passed over TCP, where finds carry no line, as checked
    // below.
    const ScanRun overTcp = runScan({.host = "127.0.0.1", .tcpPort = tcp->tcpPort()}, {}, ids,
                                    std::chrono::milliseconds(30), {});
    EXPECT_EQ(foundIds(overTcp), (std::vector<int>{1, 2, 3, 5, 17}));
    ASSERT_FALSE(overTcp.found.empty());
    EXPECT_EQ(overTcp.found[0].answered, "server ID: Telvan simulated slave 1");
    EXPECT_FALSE(overTcp.found[0].line.has_value());
    // Said in the words given, here German.
    LangStrings german;
    std::string language = "Deutsch", version;
    // The language file is read from the data directory beside the fixtures; the version it fills
    // is not used.
    LoadLanguage(german, std::filesystem::path(TELVAN_FIXTURES) / "../../data/LANGUAGE", language,
                 version);
    const ScanRun inGerman = runScan({.host = "127.0.0.1", .tcpPort = tcp->tcpPort()}, {}, {1},
                                     std::chrono::milliseconds(30), {}, {.words = &german});
    ASSERT_EQ(inGerman.found.size(), 1u);
    EXPECT_EQ(inGerman.found[0].answered, "Server-ID: Telvan simulated slave 1");
    // Every request the listener heard over both scans was a read.
    EXPECT_TRUE(heard.writes().empty()); // never a write

    // Slave 17 refuses every request: still found, by its exception.
    SimulatedSlaves refusing = SimulatedSlaves::fromConfiguration(plant());
    // Exception 1 to every request still counts as an answer, so slave 17 is found.
    refusing.setFaults({.silent = {}, .exceptions = {{17, 1}}});
    const SerialLine line{.baudRate = 9600, .parity = 2, .stopBits = 1};
    const std::unique_ptr<SlaveServer> rtu =
        startServer(std::move(refusing), {.serialPort = kPseudoTerminalPort, .line = line}, heard);
    ASSERT_TRUE(rtu);
    std::vector<SerialLine> tried;
    // Both settings are tried in the order given, and onLine is told of each before its IDs are
    // asked.
    const ScanRun overRtu =
        runScan({.serialPort = rtu->device()}, {line, SerialLine{.baudRate = 19200}}, ids,
                std::chrono::milliseconds(30), {},
                {.onLine = [&](const SerialLine& setting) { tried.push_back(setting); },
                 .onFound = {},
                 .onProgress = {}});
    EXPECT_EQ(tried.size(), 2u);
    // The finds of each setting follow one another, so the served IDs appear twice; index 5 starts
    // the 19200 baud pass.
    EXPECT_EQ(foundIds(overRtu), (std::vector<int>{1, 2, 3, 5, 17, 1, 2, 3, 5, 17}));
    // Index 4 is slave 17 at the first setting. It was asked Report Server ID and a read of
    // holding register 0, and both refusals are listed.
    EXPECT_EQ(overRtu.found[4].answered,
              "exception 1 to Report Server ID, exception 1 to holding register 0");
    EXPECT_EQ(overRtu.found[5].line->baudRate, 19200u);
}

TEST(BusScanTest, AStopEndsTheScanAfterTheQuestionUnderWay)
{
    Heard heard;
    const std::unique_ptr<SlaveServer> server = startServer(
        SimulatedSlaves::fromConfiguration(plant()), {.tcpHost = "127.0.0.1", .tcpPort = 0}, heard);
    ASSERT_TRUE(server);
    std::stop_source stop;
    // onFound requests the stop as soon as slave 1 is found, so no later ID is asked and
    // run.stopped is set.
    const ScanRun run = runScan(
        {.host = "127.0.0.1", .tcpPort = server->tcpPort()}, {}, {1, 2, 3, 4, 5},
        std::chrono::milliseconds(30), stop.get_token(),
        {.onLine = {}, .onFound = [&](const ScanFind&) { stop.request_stop(); }, .onProgress = {}});
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(foundIds(run), std::vector<int>{1});
}

TEST(BusScanTest, APortThatCannotBeOpenedEndsTheScan)
{
    // A port that cannot be opened ends the scan at once; failedLine records the setting it was
    // opening, and nothing is found.
    const ScanRun run = runScan({.serialPort = "/dev/ttyDOESNOTEXIST"}, scanLineSettings({}), {1},
                                std::chrono::milliseconds(30), {});
    EXPECT_EQ(run.failure.kind, PortFailure::Missing);
    ASSERT_TRUE(run.failedLine.has_value());
    EXPECT_TRUE(run.found.empty());
}

} // namespace
} // namespace telvan
