// telvan-cli probe against a real libmodbus slave over Modbus TCP on 127.0.0.1.
#include "Cli.h"

#include "ModbusTestSlave.h"
#include "TempDir.h"
#include "files/ModbusAccessFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace telvan {
namespace {

using test::ModbusTestSlave;
using test::TempDir;

// The result of one in-process run: the exit code plus everything written to the out and err
// streams.
struct ProbeRun
{
    int code;
    std::string out;
    std::string err;
};

class ProbeCommandTest : public ::testing::Test
{
protected:
    // Every test here relies on this layout: slave 1 over TCP with holding registers 0 and 1 and
    // coil 4 set, and an access file holding Read rows 1 to 3 and Write row 1.
    void SetUp() override
    {
        slave = ModbusTestSlave::tcp(1);
        slave->setHoldingRegister(0, 0x0102);
        slave->setHoldingRegister(1, 0xFFFF);
        slave->setCoil(4, true);
        AccessTables tables = blankAccessTables();
        // Fills one row of the given table. Each attribute is mapped to its column through
        // accessColumnOf, so nothing here depends on the column order.
        const auto rule = [&](AccessTableKind kind, int row, const char* type, const char* address,
                              const char* points, const char* position) {
            const auto set = [&](const char* attribute, const char* text) {
                tables.table(kind).set(accessColumnOf(kind, attribute), row, text);
            };
            set(access::kSlaveId, "1");
            set(access::kType, type);
            set(access::kAddress, address);
            set(access::kNPoint, points);
            set(access::kPollTime, "100");
            set(access::kMaxError, "0");
            set(access::kPosition, position);
            set(access::kBit, "0");
            // OnChange is set to "Y" only on Write rows.
            if (kind == AccessTableKind::Write)
                set(access::kOnChange, "Y");
        };
        rule(AccessTableKind::Read, 1, "Holding Register", "0", "2", "10");
        rule(AccessTableKind::Read, 2, "Coil Status", "4", "1", "20");
        // The JSON test expects exception 2 (illegal data address) for this row.
        rule(AccessTableKind::Read, 3, "Holding Register", "250", "1", "30"); // beyond the slave's
        // Two registers from address 50, so the write tests look at registers 50 and 51.
        rule(AccessTableKind::Write, 1, "Holding Register", "50", "2", "0");
        // Failing here stops the test before any probe runs against a missing or partial access
        // file.
        ASSERT_TRUE(writeModbusAccessFile(dir / kModbusAccessFileName, tables));
    }

    // Always probes the folder over TCP at the slave's local port and then appends `extra`.
    // `answer` becomes the input stream, and `terminal` is passed unchanged to cli::run. The write
    // test sets both to reply to the confirmation prompt.
    ProbeRun probe(std::vector<std::string> extra, const std::string& answer = "",
                   bool terminal = false)
    {
        std::vector<std::string> arguments = {"probe", dir.path().string(), "--tcp",
                                              "127.0.0.1:" + std::to_string(slave->port())};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        std::istringstream input(answer);
        const int code = cli::run(arguments, out, err, input, terminal);
        return {code, out.str(), err.str()};
    }

    TempDir dir;
    std::unique_ptr<ModbusTestSlave> slave;
};

TEST_F(ProbeCommandTest, JsonGivesEachRuleAndTheFilledDataArea)
{
    const ProbeRun run = probe({"--json"});
    EXPECT_EQ(run.code, 1) << run.err; // the third rule fails
    const nlohmann::json json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json["rules"].size(), 3u);
    EXPECT_EQ(json["rules"][0]["status"], "answered");
    EXPECT_EQ(json["rules"][0]["section"], "Modbus_Read");
    EXPECT_EQ(json["rules"][0]["function"], 3);
    // Register values come back as integers: 0x0102 and 0xFFFF from registers 0 and 1.
    EXPECT_EQ(json["rules"][0]["values"], nlohmann::json({0x0102, 0xFFFF}));
    EXPECT_EQ(json["rules"][1]["values"], nlohmann::json({1}));
    EXPECT_EQ(json["rules"][2]["status"], "exception");
    EXPECT_EQ(json["rules"][2]["exception"], 2);
    EXPECT_EQ(json["rules"][2]["exception_name"], "Illegal data address");
    const nlohmann::json& data = json["data"];
    // Each rule's position is a byte offset into the data area. Register 0x0102 at position 10
    // fills bytes 10 and 11 as 0x01, 0x02, high byte first. 0xFFFF fills bytes 12 and 13, and the
    // coil fills byte 20 with 1.
    ASSERT_EQ(data.size(), 1500u);
    EXPECT_EQ(data[10], 0x01);
    EXPECT_EQ(data[11], 0x02);
    EXPECT_EQ(data[12], 0xFF);
    EXPECT_EQ(data[13], 0xFF);
    EXPECT_EQ(data[20], 1);
    EXPECT_GE(json["pass_us"].get<long long>(), 0);

    // The same probe without --json prints text. 0xFFFF is shown both unsigned, as 65535, and
    // signed, as -1.
    const ProbeRun text = probe({});
    EXPECT_NE(text.out.find("row 1: slave 1, function 3 (read holding registers), address 0, count "
                            "2: answered in "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(": 258 0x0102; 65535 (-1) 0xFFFF\n"), std::string::npos);
    EXPECT_NE(text.out.find("exception 2: Illegal data address"), std::string::npos);
    // Rows 1 and 2 count as answered and row 3 as failed.
    EXPECT_NE(text.out.find("Answered: 2, timed out: 0, failed: 1, not sent: 0\n"),
              std::string::npos);
}

// The steps run from least to most permissive. --data without --write is a usage error. Without
// --write the rule is reported as not_sent and the run succeeds. --write with no confirmation
// fails with a hint. A terminal answering "n" is refused after the summary, and "y" sends the
// data.
TEST_F(ProbeCommandTest, WritesGoOutOnlyWithWriteAndAConfirmation)
{
    // Four bytes go to registers 50 and 51 two at a time, high byte first: 1,2 gives 0x0102 and
    // 3,4 gives 0x0304.
    test::writeFile(dir / "data.json", R"({"data": [1, 2, 3, 4]})");
    const std::string data = (dir / "data.json").string();

    ProbeRun run = probe({"--table", "write", "--data", data});
    EXPECT_EQ(run.code, 2); // --data without --write
    run = probe({"--table", "write", "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["rules"][0]["status"], "not_sent");
    run = probe({"--table", "write", "--write", "--data", data});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("add --yes"), std::string::npos);
    run = probe({"--table", "write", "--write", "--data", data}, "n\n", true);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("Write requests to send: 1, to slaves 1."), std::string::npos);
    // Nothing reached the slave during any of the refused or unsent runs above.
    EXPECT_EQ(slave->answered(), 0);
    EXPECT_EQ(slave->holdingRegister(50), 0);

    run = probe({"--table", "write", "--write", "--data", data}, "y\n", true);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(slave->holdingRegister(50), 0x0102);
    EXPECT_EQ(slave->holdingRegister(51), 0x0304);

    slave->setHoldingRegister(50, 0);
    run = probe({"--table", "write", "--write", "--yes"});
    EXPECT_EQ(run.code, 0) << run.err;
    // Two answers: one for the write confirmed with "y" and one for this --yes run, because every
    // earlier run sent nothing.
    EXPECT_EQ(slave->answered(), 2);
}

// Runs the real program in a child process with stdin, stdout and stderr all on /dev/null, so it
// has no terminal. The test expects exit 2 and no request reaching the slave.
TEST_F(ProbeCommandTest, TheProgramRefusesWritesWithoutATerminal)
{
    // Made before the fork: the child of a threaded process only opens, duplicates and runs.
    const std::string port = "127.0.0.1:" + std::to_string(slave->port());
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(TELVAN_CLI, TELVAN_CLI, "probe", dir.path().c_str(), "--tcp", port.c_str(), "--table",
              "write", "--write", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the parent's exit
        // handlers or test teardown.
        _exit(127);
    }
    int status = 0;
    // WIFEXITED is false if the child was killed by a signal, and the assertion rejects that case.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(slave->answered(), 0);
}

// Each argument list must give exit 2: no --port or --tcp, both given at once, TCP port 99999
// above the 65535 limit, and an unknown table name.
TEST_F(ProbeCommandTest, UsageAndPortsThatCannotBeOpened)
{
    const std::string folder = dir.path().string();
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"probe", folder},
             {"probe", folder, "--port", "a", "--tcp", "b"},
             {"probe", folder, "--tcp", "host:99999"},
             {"probe", folder, "--port", "/dev/x", "--table", "x"}}) {
        std::ostringstream out, err;
        // The size of the argument list tells which case failed.
        EXPECT_EQ(cli::run(arguments, out, err), 2) << arguments.size();
    }
    std::ostringstream out, err;
    EXPECT_EQ(cli::run({"probe", folder, "--port", "/dev/ttyUSB-none-such"}, out, err), 2);
    // A serial device that does not exist yields exactly this one line on err.
    EXPECT_EQ(err.str(), "telvan-cli: The port does not exist: /dev/ttyUSB-none-such\n");
}

} // namespace
} // namespace telvan
