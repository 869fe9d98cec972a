// telvan-cli slaves as a program of its own (it serves until stopped) and telvan-cli scan, against
// the real probe and the real server on 127.0.0.1.
#include "CliRun.h"

#include "FreeUdpPort.h"
#include "NewestLevels.h"

#include "RuleTables.h"
#include "TempDir.h"
#include "bus/SimulatedSlaves.h"
#include "bus/SlaveServer.h"
#include "dmx/SacnSocket.h"
#include "model/Configuration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace telvan {
namespace {

using test::run;
using test::TempDir;
using Json = nlohmann::json;

// The golden project: slaves 1, 2, 17 and 247 read, slave 3 written (register 5).
std::filesystem::path goldenCopy(const TempDir& dir)
{
    // Copies the golden project into the temporary folder as "Plant". Without
    // copy_options::recursive, std::filesystem::copy copies only the files directly inside the
    // golden folder, not its subfolders.
    const std::filesystem::path project = dir / "Plant";
    std::filesystem::copy(std::filesystem::path(TELVAN_FIXTURES) / "golden" / "project", project);
    return project;
}

// One line of a running program's output, without its line end; empty at the end.
std::string nextLine(FILE* pipe)
{
    // fgets keeps at most 4095 characters and a terminating null, so a longer output line comes
    // back in pieces over several calls.
    char buffer[4096];
    // End of output and a read error both give the empty string. An empty line in the output would
    // also stop the callers' loops, which treat an empty result as the end.
    if (!std::fgets(buffer, sizeof buffer, pipe))
        return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// Runs the command as a separate process through popen and reads its JSON events line by line
// while it is still serving. The probes run in between, so the server has to stay up for its whole
// --seconds 2.
TEST(SlavesCommandTest, ServesOnAPickedPortReportsWritesAndStopsCleanly)
{
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    const std::string command = std::string(TELVAN_CLI) + " slaves '" + project.string() +
                                "' --tcp 127.0.0.1:0 --seconds 2 --values fixed:9 --json";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The first line must be the "listening" event. If nothing is printed, nextLine gives "" and
    // Json::parse throws, which fails the test.
    const Json first = Json::parse(nextLine(pipe));
    EXPECT_EQ(first["event"], "listening");
    EXPECT_EQ(first["slaves"], Json::array({1, 2, 3, 17, 247}));
    const int port = first["port"];
    ASSERT_GT(port, 0);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(first["where"], where);

    // The read probe goes to the port just announced. It must answer while the slaves command is
    // still within its two seconds.
    const test::CliRun read = run({"probe", project.string(), "--tcp", where});
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    EXPECT_NE(read.out.find("answered in"), std::string::npos);
    const test::CliRun write =
        run({"probe", project.string(), "--tcp", where, "--table", "write", "--write", "--yes"});
    EXPECT_EQ(write.code, 0) << write.out << write.err;

    std::vector<Json> events;
    // Drains the remaining events until the program ends at its --seconds limit and closes the
    // pipe.
    for (std::string line = nextLine(pipe); !line.empty(); line = nextLine(pipe))
        events.push_back(Json::parse(line));
    // pclose waits for the program to exit and returns its wait status, which WIFEXITED and
    // WEXITSTATUS take apart.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Exactly two events follow "listening": the one write, then "stopped". The reads are counted
    // in the total and print no event of their own.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "write");
    EXPECT_EQ(events[0]["slave"], 3);
    EXPECT_EQ(events[0]["function"], 6);
    EXPECT_EQ(events[0]["address"], 5);
    EXPECT_EQ(events[1]["event"], "stopped");
    EXPECT_EQ(events[1]["answered"], 5); // four reads and the write
}

// Each case must end with exit code 2, and its standard error must contain the listed text. The
// cases cover bad option values, option mixes, files that cannot be opened and configurations with
// nothing to serve.
TEST(SlavesCommandTest, RefusesWhatItCannotServe)
{
    TempDir dir;
    const std::string project = goldenCopy(dir).string();
    std::filesystem::create_directories(dir / "Empty");
    // A configuration folder whose ParGen.xml is only an empty root element, so it names no slaves
    // to serve.
    test::writeFile(dir / "Empty" / "ParGen.xml", "<ParGen/>");
    const std::string utf16 = (dir / "values16.csv").string();
    // A values file written in UTF-16. The explicit length of 12 keeps the embedded null bytes,
    // which a plain C string would cut off at the first one.
    test::writeFile(utf16, std::string("\xFF\xFEs\0l\0a\0v\0e\0", 12));
    // A DMX input configuration, and levels for one channel more than DMX has.
    const std::filesystem::path input = dir / "Input";
    std::filesystem::copy(std::filesystem::path(TELVAN_FIXTURES) / "golden" / "project", input);
    std::string parGen = test::readFile(input / "ParGen.xml");
    // Replaces the first "<DMX_DMX>1", which is 10 characters long, with "<DMX_DMX>0". This turns
    // the copy into the DMX input configuration the run case needs.
    parGen.replace(parGen.find("<DMX_DMX>1"), 10, "<DMX_DMX>0");
    test::writeFile(input / "ParGen.xml", parGen);
    const std::string tooMany = (dir / "levels.json").string();
    // Builds a JSON array of 513 numbers: the leading 0, then 512 ones from channel 1 through 512.
    // That is one more than the 512 channels of DMX.
    std::string levels = "[0";
    for (int channel = 1; channel < 513; ++channel)
        levels += ",1";
    test::writeFile(tooMany, levels + "]");
    // Each case pairs the command line with a piece of text that its refusal must contain.
    const struct
    {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"slaves", project}, "usage"},
        {{"slaves", project, "--tcp", "0", "--port", "pty"}, "usage"},
        {{"slaves", project, "--tcp", "70000"}, "--tcp takes"},
        {{"slaves", project, "--tcp", "0", "--values", "ones"}, "--values takes"},
        {{"slaves", project, "--tcp", "0", "--exception", "7"}, "--exception ID:CODE"},
        {{"slaves", project, "--tcp", "0", "--bad-crc", "2"}, "--bad-crc applies"},
        {{"slaves", project, "--port", "pty", "--parity", "mark"}, "--parity takes"},
        {{"slaves", project, "--port", "/dev/ttyDOESNOTEXIST"}, "/dev/ttyDOESNOTEXIST"},
        {{"slaves", (dir / "Empty").string(), "--tcp", "0"}, "nothing to serve"},
        {{"scan", "--tcp", "127.0.0.1:1", "--line-settings", "project"}, "PROJECT_DIR"},
        {{"scan", "--port", "pty", "--ids", "0-3"}, "--ids takes"},
        {{"slaves", project, "--tcp", "0", "--values-file", utf16}, "UTF-16"},
        {{"run", input.string(), "--simulated", "--dmx-in-file", tooMany},
         "at most 512 channels; the file holds 513"},
    };
    // arguments.back() is printed on failure so that the failing case can be told apart.
    for (const auto& [arguments, said] : cases) {
        const test::CliRun result = run(arguments);
        EXPECT_EQ(result.code, 2) << arguments.back();
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    }
}

// Here the server runs inside the test process, built from the golden project's slaves with port
// 0. The scan command then queries it at the address where() reports.
TEST(SlavesCommandTest, ScanListsTheSlavesThatAnswer)
{
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    const LoadedConfiguration loaded = loadConfiguration(project);
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server =
        SlaveServer::start(SimulatedSlaves::fromConfiguration(loaded.configuration),
                           {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    // start gives null on failure and fills failure.detail, which is printed before the test
    // stops.
    ASSERT_TRUE(server) << failure.detail;
    const std::string where = server->where();

    const test::CliRun found =
        run({"scan", "--tcp", where, "--ids", "1-5", "--timeout", "30", "--json"});
    EXPECT_EQ(found.code, 0) << found.err;
    std::vector<int> slaves;
    std::istringstream lines(found.out);
    // Only "found" events are collected. Any other JSON lines in the output are skipped.
    for (std::string line; std::getline(lines, line);) {
        const Json event = Json::parse(line);
        if (event["event"] == "found") {
            slaves.push_back(event["slave"]);
            // Over Modbus TCP a found slave carries a null "line" value.
            EXPECT_TRUE(event["line"].is_null());
        }
    }
    EXPECT_EQ(slaves, (std::vector<int>{1, 2, 3}));

    // IDs 4 to 6 hold no served slave, so the scan answers with exit code 1 and a count of zero.
    const test::CliRun none = run({"scan", "--tcp", where, "--ids", "4-6", "--timeout", "30"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.out.find("0 slaves answered"), std::string::npos) << none.out;
}

// A configuration in `folder` whose Read table holds `read`.
std::filesystem::path projectWith(const std::filesystem::path& folder, const CellTable& read)
{
    // Only the Modbus access file is written, with blank tables except for the Read table. The
    // folder is created first, so nested paths work.
    std::filesystem::create_directories(folder);
    AccessTables tables = blankAccessTables();
    tables.read = read;
    // A write failure is recorded through EXPECT_TRUE, but the folder is still returned and the
    // caller goes on.
    EXPECT_TRUE(writeModbusAccessFile(folder / "ModbusM_SetAccess.xml", tables));
    return folder;
}

// The scan against the tables: rules naming slaves 1, 3 and 5 on a bus serving 1, 5 and 7.
TEST(SlavesCommandTest, ScanExpectSaysWhichNamedSlavesAnsweredAndWhichDidNot)
{
    TempDir dir;
    const char* holding = "Holding Register";
    // Rules in rows 1 to 4 name slaves 1, 3, 3 and 5. Slave 3's rules are rows 2 and 3, which
    // gives the "Read rows 2-3" text below.
    const std::filesystem::path expected = projectWith(
        dir / "Expected", test::ruleTable(AccessTableKind::Read, {{"1", holding, "0", "1", "0"},
                                                                  {"3", holding, "0", "1", "2"},
                                                                  {"3", holding, "1", "1", "4"},
                                                                  {"5", holding, "0", "1", "6"}}));
    // The served bus has only slaves 1, 5 and 7. So 3 is named but silent, and 7 answers without
    // being named by any rule.
    const std::filesystem::path served = projectWith(
        dir / "Served", test::ruleTable(AccessTableKind::Read, {{"1", holding, "0", "1", "0"},
                                                                {"5", holding, "0", "1", "2"},
                                                                {"7", holding, "0", "1", "4"}}));
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server = SlaveServer::start(
        SimulatedSlaves::fromConfiguration(loadConfiguration(served).configuration),
        {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    ASSERT_TRUE(server) << failure.detail;
    // The expected project is the one passed to scan. The served project only builds the server.
    const std::string project = expected.string();

    const test::CliRun plain = run({"scan", project, "--tcp", server->where(), "--ids", "1-10",
                                    "--timeout", "30", "--expect"});
    // A named slave that does not answer makes the scan end with exit code 1.
    EXPECT_EQ(plain.code, 1) << plain.err;
    // The em dash in the expected text must match the program's output exactly.
    for (const char* said : {"Read row 1\n", "slave 7: ", " \u2014 named by no rule\n",
                             "\nNamed by the rules and answered: 1, 5\n",
                             "\nNamed by the rules, did not answer: 3 (Read rows 2-3)\n",
                             "\nAnswered, named by no rule: 7\n"})
        EXPECT_NE(plain.out.find(said), std::string::npos) << said << "\n" << plain.out;

    const test::CliRun json = run({"scan", project, "--tcp", server->where(), "--ids", "1-10",
                                   "--timeout", "30", "--expect", "--json"});
    // Keeps only the last JSON line, which holds the summary with its "expected" section.
    std::string last;
    std::istringstream events(json.out);
    for (std::string line; std::getline(events, line);)
        last = line;
    const Json done = Json::parse(last);
    EXPECT_EQ(done["expected"]["silent"][0]["slave"], 3);
    EXPECT_EQ(done["expected"]["silent"][0]["rules"], "Read rows 2-3");
    EXPECT_EQ(done["expected"]["unexpected"], Json::array({7}));

    // Only slaves 1 and 2 asked: 3 and 5 are not among them, which is no failure.
    const test::CliRun few = run(
        {"scan", project, "--tcp", server->where(), "--ids", "1-2", "--timeout", "30", "--expect"});
    // With IDs 1 to 2, slaves 3 and 5 lie outside the range. They are reported as not scanned
    // rather than silent, so the exit code is 0.
    EXPECT_EQ(few.code, 0) << few.out;
    EXPECT_NE(few.out.find("not among the IDs scanned: 3 (Read rows 2-3); 5 (Read row 4)"),
              std::string::npos)
        << few.out;
    // --expect without a project directory has no rules to compare with, and is refused with exit
    // code 2.
    EXPECT_EQ(run({"scan", "--tcp", server->where(), "--expect"}).code, 2);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Runs the golden project in-process against simulated slaves for two seconds, with one JSON line
// per elapsed second.
TEST(RunCommandTest, RunsTheGoldenProjectAgainstTheSimulatedSlaves)
{
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    const test::CliRun ran =
        run({"run", project.string(), "--simulated", "--seconds", "2", "--json"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    std::vector<Json> lines;
    std::istringstream text(ran.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(Json::parse(line));
    // Two per-second lines plus a final summary give three lines. lines[1] is the second-second
    // report and is not checked.
    ASSERT_EQ(lines.size(), 3u); // two seconds, then the summary
    EXPECT_EQ(lines[0]["time_s"], 1);
    EXPECT_EQ(lines[2]["event"], "summary");
    // The summary holds the levels of all 512 DMX channels.
    EXPECT_EQ(lines[2]["dmx"].size(), 512u);
    // Every rule in the golden project is a read rule. Each must have been answered at least once
    // and must never have timed out.
    for (const Json& rule : lines[2]["rules"]) {
        EXPECT_EQ(rule["section"], "Modbus_Read");
        EXPECT_GT(rule["answers"], 0) << rule.dump();
        EXPECT_EQ(rule["timeouts"], 0);
    }
}

// The evidence of a probe and of a run: kept, listed beside the updates, printed in the report
// (read back by pdftotext), and said to be of other images once the configuration changed.
TEST(RunCommandTest, EvidenceIsKeptListedAndPrinted)
{
    // Evidence comes from both a probe and a run with --keep. The test then checks the history
    // listing, the PDF report, and the stale-evidence note after a configuration change.
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server = SlaveServer::start(
        SimulatedSlaves::fromConfiguration(loadConfiguration(project).configuration),
        {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    ASSERT_TRUE(server) << failure.detail;
    // --keep stores the probe's evidence, and the output confirms it with "evidence kept: ".
    const test::CliRun probed =
        run({"probe", project.string(), "--tcp", server->where(), "--keep"});
    EXPECT_NE(probed.out.find("evidence kept: "), std::string::npos) << probed.out << probed.err;
    const test::CliRun ran =
        run({"run", project.string(), "--simulated", "--seconds", "1", "--keep"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.out.find("evidence kept: "), std::string::npos) << ran.out;

    const test::CliRun history = run({"history", project.string()});
    // The history line for the probe names the server's address and "(Modbus TCP)", with two
    // spaces on either side.
    EXPECT_NE(history.out.find(" probe evidence  " + server->where() + " (Modbus TCP)  "),
              std::string::npos)
        << history.out;
    EXPECT_NE(history.out.find(" run evidence  "), std::string::npos) << history.out;

    const std::filesystem::path pdf = dir / "report.pdf";
    ASSERT_EQ(run({"report", project.string(), "--output", pdf.string()}).code, 0);
    // test::pdfText extracts the report's text. An empty optional stops the test.
    const std::optional<std::string> text = test::pdfText(pdf);
    ASSERT_TRUE(text);
    for (const char* expected : {"Evidence of the bus", "Test on the bus", "Bench run",
                                 "(Modbus TCP)", "First pass:", "answered"})
        EXPECT_NE(text->find(expected), std::string::npos) << expected;
    // The report must not claim other images while the configuration is unchanged.
    EXPECT_EQ(text->find("Made with other images"), std::string::npos);
    ASSERT_EQ(
        run({"report", project.string(), "--output", pdf.string(), "--evidence", "none"}).code, 0);
    EXPECT_EQ(test::pdfText(pdf)->find("Evidence of the bus"), std::string::npos);

    // A default changed after the evidence: the images differ from the ones it was made with.
    std::string defaults = test::readFile(project / "DMX_Default_Values.xml");
    // Puts a 9 before the digits of the first Default_Value; the replaced text, Default_Value plus
    // its opening quote, is 15 characters. The configuration's images then differ from the ones
    // the kept evidence was made with.
    defaults.replace(defaults.find("Default_Value=\""), 15, "Default_Value=\"9");
    test::writeFile(project / "DMX_Default_Values.xml", defaults);
    ASSERT_EQ(run({"report", project.string(), "--output", pdf.string()}).code, 0);
    EXPECT_NE(test::pdfText(pdf)->find("Made with other images than the ones described here"),
              std::string::npos);
}

// Each register reading decoded beside its rule; coils and rules without an answer are not.
TEST(RunCommandTest, ProbeDecodeGivesEveryInterpretationOfAReading)
{
    // Row 1 reads two holding registers from slave 1 and has SwapWord set. Row 2 reads eight
    // coils. Row 3 names slave 9.
    TempDir dir;
    const char* holding = "Holding Register";
    CellTable read = test::ruleTable(AccessTableKind::Read, {{"1", holding, "0", "2", "0"},
                                                             {"1", "Coil Status", "0", "8", "8"},
                                                             {"9", holding, "0", "1", "10"}});
    test::setRuleCell(read, AccessTableKind::Read, 1, access::kSwapWord, "Y");
    const std::filesystem::path project = projectWith(dir / "Decode", read);
    // The served copy moves row 3 to slave 2. Slave 9 therefore exists in the probed project but
    // not on the server.
    CellTable served = read;
    test::setRuleCell(served, AccessTableKind::Read, 3, access::kSlaveId, "2");
    SimulatedSlaves slaves = SimulatedSlaves::fromConfiguration(
        loadConfiguration(projectWith(dir / "Served", served)).configuration);
    // Sets slave 1's holding registers 0 and 1 to 4660 and 22136, which are 0x1234 and 0x5678.
    // Every CSV row must be accepted.
    ASSERT_TRUE(slaves.setValuesFromCsv("1,Holding Register,0,4660\n1,Holding Register,1,22136\n")
                    .refused.empty());
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server =
        SlaveServer::start(std::move(slaves), {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    ASSERT_TRUE(server) << failure.detail;
    const test::CliRun probed =
        run({"probe", project.string(), "--tcp", server->where(), "--decode", "--json"});
    std::string last;
    std::istringstream lines(probed.out);
    // The summary is the last JSON line of the probe's output.
    for (std::string line; std::getline(lines, line);)
        last = line;
    const Json summary = Json::parse(last);
    const Json& rules = summary["rules"];
    ASSERT_EQ(rules.size(), 3u);
    ASSERT_TRUE(rules[0].contains("decoded")) << rules[0].dump();
    const Json& decoded = rules[0]["decoded"];
    EXPECT_EQ(decoded["registers"], rules[0]["values"]);
    // SwapWord on row 1 selects the CDAB word order.
    EXPECT_EQ(decoded["selected"], "CDAB");
    // Two registers make a single 32-bit pair.
    ASSERT_EQ(decoded["pairs"].size(), 1u);
    EXPECT_EQ(decoded["registers"], Json::array({0x1234, 0x5678}));
    // The orders are built from 0x1234 and 0x5678. ABCD gives 0x12345678, CDAB swaps the words to
    // 0x56781234, and BADC swaps the bytes of each word to 0x34127856.
    EXPECT_EQ(decoded["pairs"][0]["ABCD"]["u32"], 0x12345678u);
    EXPECT_EQ(decoded["pairs"][0]["CDAB"]["u32"], 0x56781234u);
    EXPECT_EQ(decoded["pairs"][0]["BADC"]["u32"], 0x34127856u);
    // DCBA reverses all four bytes to 0x78563412. Its float interpretation is checked as text.
    EXPECT_EQ(decoded["pairs"][0]["DCBA"]["f32"], "1.73782444e+34");
    EXPECT_FALSE(rules[1].contains("decoded")); // coils
    EXPECT_FALSE(rules[2].contains("decoded")); // slave 9 does not answer

    const test::CliRun plain =
        run({"probe", project.string(), "--tcp", server->where(), "--decode"});
    EXPECT_NE(plain.out.find("  registers: 0x"), std::string::npos) << plain.out;
    // Plain output prints the registers in hex, and marks the selected order with the rule's
    // Swap/SwapWord setting.
    EXPECT_NE(plain.out.find("  <- Swap/SwapWord\n"), std::string::npos) << plain.out;
}

TEST(RunCommandTest, ARuleThatNeverAnswersAndWhatCannotRun)
{
    TempDir dir;
    // The golden project is run against a bus that serves only slave 9, which none of its rules
    // name.
    const std::filesystem::path project = goldenCopy(dir);
    // A line whose only slave is 9, which no rule of the project names: nothing answers.
    AccessTables onlyNine{
        test::ruleTable(AccessTableKind::Read, {{"9", "Holding Register", "0", "1", "0"}}),
        blankAccessTable(AccessTableKind::Write)};
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> other = SlaveServer::start(
        SimulatedSlaves::fromConfiguration(configurationOf({}, std::move(onlyNine), {})),
        {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    ASSERT_TRUE(other) << failure.detail;
    const test::CliRun silent =
        run({"run", project.string(), "--tcp", other->where(), "--seconds", "1"});
    // A run in which no rule ever answered ends with exit code 1.
    EXPECT_EQ(silent.code, 1) << silent.out << silent.err;
    EXPECT_NE(silent.out.find("0 answered"), std::string::npos) << silent.out;

    // Each of these command lines is refused with exit code 2 before anything runs.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"run", project.string()},
          {"run", project.string(), "--simulated", "--tcp", "127.0.0.1:1"},
          {"run", project.string(), "--port", "/dev/ttyDOESNOTEXIST"},
          {"run", project.string(), "--simulated", "--dmx-in-file", "/nonexistent.json"}}) {
        const test::CliRun refused = run(arguments);
        EXPECT_EQ(refused.code, 2) << arguments.back() << refused.err;
    }
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Parses every output line as JSON. A line that is not JSON, including an empty one, makes
// nlohmann::json::parse throw.
std::vector<Json> jsonLines(const std::string& out)
{
    std::vector<Json> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(Json::parse(line));
    return lines;
}

// A local sACN receiver stands in for the desk. The test checks that the last levels it received
// equal the run's final DMX summary, channel by channel.
TEST(RunCommandTest, DmxOutputGoesOutOverSacn)
{
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    std::string failure;
    // The receiver listens on a free UDP port with the same 7 that the --dmx-out value names.
    const std::unique_ptr<SacnReceiver> desk = SacnReceiver::open(7, test::freeUdpPort(), failure);
    ASSERT_TRUE(desk) << failure;
    const test::CliRun ran =
        run({"run", project.string(), "--simulated", "--seconds", "1", "--json", "--dmx-out",
             "sacn:7@127.0.0.1:" + std::to_string(desk->port())});
    ASSERT_EQ(ran.code, 0) << ran.err;
    const std::vector<Json> lines = jsonLines(ran.out);
    // newestLevels takes the most recent frame the receiver got. If none arrived, the optional is
    // empty.
    const std::optional<std::vector<std::uint8_t>> received = test::newestLevels(*desk);
    ASSERT_TRUE(received);
    ASSERT_EQ(received->size(), 512u);
    const Json& dmx = lines.back()["dmx"];
    for (std::size_t channel = 0; channel < 512; ++channel)
        EXPECT_EQ((*received)[channel], dmx[channel].get<int>()) << channel + 1;
    EXPECT_EQ((*received)[0], 0); // channel 1: the first byte the read rules fill
}

TEST(RunCommandTest, DmxInputOverSacnReachesTheSlavesAndItsLossBringsBackTheDefaults)
{
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    // Switches the project to DMX input in the same way as the refusal test, by replacing the
    // first "<DMX_DMX>1".
    std::string parGen = test::readFile(project / "ParGen.xml");
    parGen.replace(parGen.find("<DMX_DMX>1"), 10, "<DMX_DMX>0");
    test::writeFile(project / "ParGen.xml", parGen);
    const std::uint16_t port = test::freeUdpPort();
    std::string failure;
    const std::unique_ptr<SacnSender> desk = SacnSender::open(2, "127.0.0.1", port, failure);
    ASSERT_TRUE(desk) << failure;
    // For two seconds the fader sends a frame every 25 ms, with channels 1 and 2 at 0x12 and 0x34
    // and all others at 0. std::jthread joins when the test ends.
    std::jthread fader([&] {
        std::vector<std::uint8_t> levels(512, 0);
        levels[0] = 0x12;
        levels[1] = 0x34;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        while (std::chrono::steady_clock::now() < end) {
            desk->send(levels);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    const test::CliRun ran =
        run({"run", project.string(), "--simulated", "--seconds", "6", "--json", "--write", "--yes",
             "--dmx-in", "sacn:2:" + std::to_string(port)});
    ASSERT_EQ(ran.code, 0) << ran.err;
    const std::vector<Json> lines = jsonLines(ran.out);
    ASSERT_GE(lines.size(), 6u);
    // While the desk sends (its first two seconds, whenever the run began to listen).
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Json& line) {
        return line["dmx"][0] == 0x12 && line["dmx"][1] == 0x34;
    })) << ran.out;
    const Json& last = lines.back();
    // After the input has been silent for long enough, the last report shows the configured
    // defaults instead of the desk's levels.
    EXPECT_EQ(last["dmx"][0], 255); // no DMX for 2.5 s: the defaults again
    EXPECT_EQ(last["dmx"][1], 128);
    const Json& rule = last["rules"][0];
    EXPECT_EQ(rule["section"], "Modbus_Write");
    // At least two answered writes are expected: one carrying the desk's levels and one carrying
    // the defaults.
    EXPECT_GE(rule["answers"], 2); // the desk's levels, then the defaults again
    EXPECT_EQ(rule["timeouts"], 0);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// SIGTERM (or Ctrl+C) ends the serving cleanly: the summary line, exit 0.
TEST(SlavesCommandTest, SigtermStopsTheServingCleanly)
{
    // The slaves command runs without --seconds, so only the signal can end it. fork and exec are
    // used so that the test knows the child's pid and can send it SIGTERM.
    TempDir dir;
    const std::filesystem::path project = goldenCopy(dir);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // In the child, standard output goes into the pipe. The read end is closed, because the
        // child only writes.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execl(TELVAN_CLI, TELVAN_CLI, "slaves", project.c_str(), "--tcp", "127.0.0.1:0",
              static_cast<char*>(nullptr));
        // This is reached only if execl fails. _exit skips the test process's own cleanup in the
        // forked copy.
        _exit(127);
    }
    // The parent must close its own write end. Otherwise the pipe never reaches end-of-file after
    // the child exits, and the read loop would block forever.
    close(pipeEnds[1]);
    FILE* output = fdopen(pipeEnds[0], "r");
    ASSERT_NE(output, nullptr);
    // The signal is sent only after the "listening" line, so the server is already serving when it
    // arrives.
    EXPECT_TRUE(nextLine(output).starts_with("listening on 127.0.0.1:"));
    kill(child, SIGTERM);
    std::string last;
    for (std::string line = nextLine(output); !line.empty(); line = nextLine(output))
        last = line;
    // fclose also closes the pipe's read end, which fdopen handed to the FILE.
    fclose(output);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // No request was made, so the plain-text summary counts zero answered.
    EXPECT_EQ(last, "stopped after 0 requests answered");
}

} // namespace
} // namespace telvan
