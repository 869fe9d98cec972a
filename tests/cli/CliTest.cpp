/*
 * Runs telvan-cli end to end on the golden fixture configuration. Most tests call cli::run in this
 * process through run(), which returns the exit code and both streams; runProgram forks and
 * executes the built program where the real standard streams matter, as with a full or closed
 * stdout or messages in the configured language. Each CliTest has a fresh TempDir,
 * copyGoldenProject puts the three project XML files directly in it, and builds land in its bin
 * folder, compared byte for byte with the golden bank1.bin and bank2.bin. Tests that name
 * configurations set TELVAN_DATA_DIR for their runs and unset it before checking.
 */
#include "CliRun.h"

#include "TempDir.h"
#include "app/SettingsFile.h"
#include "update/UpdateArchive.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Golden project files, with the bank1.bin and bank2.bin a correct build of them gives.
const fs::path kGolden = fs::path(TELVAN_FIXTURES) / "golden";

using test::CliRun;
using test::run;

class CliTest : public ::testing::Test
{
protected:
    // Copies the three project files into dir itself, so the temp dir is the configuration folder.
    void copyGoldenProject()
    {
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(kGolden / "project" / file, dir / file);
    }
    TempDir dir;
};

TEST_F(CliTest, BuildWritesTheImagesOfUpdateDevice)
{
    copyGoldenProject();
    const CliRun result = run({"build", dir.path().string()});
    EXPECT_EQ(result.code, 0) << result.err;
    // 4 rules and checksum 2177, matching the golden images compared next.
    EXPECT_EQ(result.out, "rules: 4, checksum: 2177\n");
    EXPECT_EQ(readFile(dir / "bin" / "bank1.bin"), readFile(kGolden / "bank1.bin"));
    EXPECT_EQ(readFile(dir / "bin" / "bank2.bin"), readFile(kGolden / "bank2.bin"));
}

TEST_F(CliTest, BuildErrorsGoToStderrAndWriteNothing)
{
    writeFile(dir / "ParGen.xml", "<Par_Gen>");
    const CliRun broken = run({"build", dir.path().string()});
    EXPECT_EQ(broken.code, 2);
    EXPECT_EQ(
        broken.err,
        "telvan-cli: ParGen.xml is not well-formed XML: line 1, column 10: no element found\n");
    EXPECT_FALSE(fs::exists(dir / "bin"));

    // A missing folder and no folder at all are both trouble with the arguments, exit 2.
    const CliRun missing = run({"build", (dir / "nothing").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos);
    EXPECT_EQ(run({"build"}).code, 2);
}

TEST_F(CliTest, InspectDecodesBothImages)
{
    // One call decodes both images, bank1 and bank2.
    const CliRun result =
        run({"inspect", (kGolden / "bank1.bin").string(), (kGolden / "bank2.bin").string()});
    EXPECT_EQ(result.code, 0) << result.err;
    for (const char* expected :
         {"IpAddress: 10.20.30.40\n", "GatewayAddress: 10.20.0.1\n", "ModbusBaudRate: 38400\n",
          "DmxOutChannels: 256\n", "RuleTableAddress: 0x80200\n", "BlockChecksum: 2177 (correct)\n",
          "channel 5: 44\n", "used rule slots: 4\n",
          "slot 2: slave 247, read input registers, address 30001, points 2, poll 100000 ms, "
          "position "
          "1496, start bit 0, bytes 4, options swap-word, format little-endian+float+signed, "
          "operation "
          ": 10, topic 0, max errors 10\n"})
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected;
    // The golden images hold only default reserved bytes, so none is listed.
    EXPECT_EQ(result.out.find("reserved byte"), std::string::npos);
}

TEST_F(CliTest, InspectFlagsAWrongChecksumAndChangedReservedBytes)
{
    std::string bank1 = readFile(kGolden / "bank1.bin");
    // Byte 13 goes from 37 to 38 and byte 600 from 0 to 1, so the bytes sum to 2177 + 2 = 2179
    // while the stored checksum stays 2177.
    bank1[13] = 0x26; // reserved field at 12 (default 9600 = 80 25 00 00)
    bank1[600] = 1;
    writeFile(dir / "bank1.bin", bank1);
    const CliRun result = run({"inspect", (dir / "bank1.bin").string()});
    // A wrong checksum or a changed reserved byte is a finding, exit 1.
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find("BlockChecksum: 2177 (WRONG: the bytes sum to 2179)"),
              std::string::npos);
    EXPECT_NE(result.out.find("reserved byte 13: 38 (default 37)"), std::string::npos);
    EXPECT_NE(result.out.find("reserved byte 600: 1 (default 0)"), std::string::npos);
}

TEST_F(CliTest, InspectJsonAndBadFiles)
{
    // --json prints an array with one object per file, kind naming which image it is.
    const CliRun json = run({"inspect", "--json", (kGolden / "bank2.bin").string()});
    EXPECT_EQ(json.code, 0);
    EXPECT_NE(json.out.find("\"kind\":\"bank2\""), std::string::npos);
    EXPECT_NE(json.out.find("{\"channel\":4,\"value\":17}"), std::string::npos);
    EXPECT_NE(
        json.out.find(
            "\"slot\":3,\"slave\":2,\"function\":2,\"functionName\":\"read discrete inputs\""),
        std::string::npos);
    EXPECT_EQ(json.out.front(), '[');

    // A file of the wrong size and one that cannot be read are both reported, so inspect goes on
    // past the first; the exit is 1.
    writeFile(dir / "short.bin", std::string(100, '\0'));
    const CliRun wrongSize =
        run({"inspect", (dir / "short.bin").string(), (dir / "none.bin").string()});
    EXPECT_EQ(wrongSize.code, 1);
    EXPECT_NE(wrongSize.err.find("short.bin is 100 bytes"), std::string::npos);
    EXPECT_NE(wrongSize.err.find("cannot read"), std::string::npos);
}

// The real program, its standard output on `outFd`; the exit code and what it wrote on stderr.
std::pair<int, std::string> runProgram(const std::vector<std::string>& arguments, int outFd)
{
    // stderr goes through a pipe read here; stdout goes straight to the caller's descriptor, so a
    // test can give it /dev/full or a pipe with no reader.
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return {-1, ""};
    const pid_t child = fork();
    // In the child the descriptors become stdout and stderr before exec; argv starts with the
    // program's path and ends with a null pointer as execv requires, and 127 marks a failed exec.
    if (child == 0) {
        dup2(outFd, 1);
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        std::vector<char*> argv{const_cast<char*>(TELVAN_CLI)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TELVAN_CLI, argv.data());
        _exit(127);
    }
    // The parent must close its copy of the write end, or read would never see end of file once
    // the child exits.
    close(errPipe[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A killed child is reported as 128 plus the signal, as a shell does, so a death by signal
    // cannot look like exit 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

// A full disk or a reader that went away once still gave exit 0.
TEST_F(CliTest, AFailedWriteToStandardOutputIsAnError)
{
    const std::vector<std::string> inspect{"inspect", (kGolden / "bank2.bin").string()};
    // Every write to /dev/full fails with no space left, so inspect's normal output cannot be
    // written.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const auto [fullCode, fullErr] = runProgram(inspect, full);
    close(full);
    EXPECT_EQ(fullCode, 2);
    EXPECT_EQ(fullErr, "telvan-cli: cannot write to standard output: No space left on device\n");

    // A pipe whose read end is already closed makes the write fail with a broken pipe; exit 2
    // rather than 128 plus SIGPIPE shows the program is not killed by the write and reports it.
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    close(closed[0]);
    const auto [pipeCode, pipeErr] = runProgram(inspect, closed[1]);
    close(closed[1]);
    EXPECT_EQ(pipeCode, 2);
    EXPECT_EQ(pipeErr, "telvan-cli: cannot write to standard output: Broken pipe\n");
}

// telvan-cli speaks the language chosen in the configurator's options; the command line's own
// words (the update options) stay English.
TEST_F(CliTest, TheCommandLineSpeaksTheConfiguratorsLanguage)
{
    const fs::path data = dir / "data";
    // A data folder holding the German language file and a settings file choosing it, found
    // through TELVAN_DATA_DIR by the real program.
    fs::create_directories(data / "LANGUAGE");
    fs::copy_file(fs::path(TELVAN_FIXTURES) / "../../data/LANGUAGE/Deutsch.lng",
                  data / "LANGUAGE" / "Deutsch.lng");
    Settings settings;
    settings.LanguageName = "Deutsch";
    ASSERT_TRUE(writeSettingsFile(data / kSettingsFileName, settings));
    setenv("TELVAN_DATA_DIR", data.c_str(), 1);
    // stdout is discarded; only the messages on stderr are compared.
    const int null = open("/dev/null", O_WRONLY);
    const auto [absentCode, absent] = runProgram({"check", (dir / "absent").string()}, null);
    const auto [turnaroundCode, turnaround] =
        runProgram({"timing", "--turnaround", "x", dir.path().string()}, null);
    // The option and its value are given in English, while the error about the three-part
    // --address comes in German.
    const auto [optionCode, option] =
        runProgram({"update", "--option", "Configuration", "--address", "1.2.3", "P"}, null);
    close(null);
    unsetenv("TELVAN_DATA_DIR");
    EXPECT_EQ(absentCode, 2);
    EXPECT_EQ(absent, "telvan-cli: Ordner nicht vorhanden: " + (dir / "absent").string() + "\n");
    EXPECT_EQ(turnaroundCode, 2);
    EXPECT_TRUE(turnaround.starts_with(
        "telvan-cli: --turnaround erwartet eine ganze Zahl von Millisekunden\n"))
        << turnaround;
    EXPECT_EQ(optionCode, 2);
    EXPECT_TRUE(option.starts_with("telvan-cli: --address erwartet vier Zahlen von 0 bis 255"))
        << option;
}

TEST_F(CliTest, JsonStaysValidUtf8ForAnyFileName)
{
    // Bytes 0xFF and 0xFE are not valid UTF-8; each must become U+FFFD in the JSON, which the
    // strict parser then accepts.
    const fs::path odd = dir / "bank2-\xFF\xFE.bin";
    fs::copy_file(kGolden / "bank2.bin", odd);
    const CliRun result = run({"inspect", "--json", odd.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    const nlohmann::json parsed = nlohmann::json::parse(result.out); // strict: throws on bad UTF-8
    EXPECT_EQ(parsed[0]["file"], (dir / "bank2-\uFFFD\uFFFD.bin").string());
}

TEST_F(CliTest, SpecialFilesAndLongPathsAreNamedNotWaitedOn)
{
    // Opening a FIFO for reading blocks until a writer appears, so inspect names the file type
    // instead of opening it, exit 1.
    mkfifo((dir / "fifo.bin").c_str(), 0600);
    const CliRun fifo = run({"inspect", (dir / "fifo.bin").string()});
    EXPECT_EQ(fifo.code, 1);
    EXPECT_EQ(fifo.err, "telvan-cli: cannot read " + (dir / "fifo.bin").string() +
                            ": it is a FIFO (named pipe), not a regular file\n");

    // A FIFO in place of a project file makes build refuse with 2, in the same words.
    mkfifo((dir / "ParGen.xml").c_str(), 0600);
    const CliRun build = run({"build", dir.path().string()});
    EXPECT_EQ(build.code, 2);
    EXPECT_EQ(
        build.err,
        "telvan-cli: ParGen.xml cannot be read: it is a FIFO (named pipe), not a regular file\n");

    // A single name of 300 characters is longer than common file systems allow; the system's
    // reason is passed on with the path.
    const std::string tooLong = (dir / std::string(300, 'x')).string();
    const CliRun longPath = run({"build", tooLong});
    EXPECT_EQ(longPath.code, 2);
    EXPECT_EQ(longPath.err, "telvan-cli: cannot open " + tooLong + ": File name too long\n");
}

TEST_F(CliTest, CheckListsEveryProblemAndExitsByTheWorst)
{
    copyGoldenProject();
    const CliRun text = run({"check", dir.path().string()});
    EXPECT_EQ(text.code, 1); // the golden project's DMX row 5 holds 300
    EXPECT_NE(text.out.find("error: DMX_Default_Values.xml row 5: !! Default Value must be "
                            "between 0 and 255\n"),
              std::string::npos);
    // One overlap is one problem, worded as the editor's list words it.
    const std::string overlap =
        "warning: ModbusM_SetAccess.xml, Modbus_Read: Rows 1 and 5 both fill bytes 2\n";
    EXPECT_NE(text.out.find(overlap), std::string::npos) << text.out;
    // find and rfind agree only when the phrase occurs once.
    EXPECT_EQ(text.out.find("both fill"), text.out.rfind("both fill")) << text.out;
    // The JSON lists the error before the warning, with code, file and row; the overlap also gives
    // the other row.
    const nlohmann::json json =
        nlohmann::json::parse(run({"check", "--json", dir.path().string()}).out);
    const nlohmann::json& problems = json["problems"];
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[0]["severity"], "error");
    EXPECT_EQ(problems[0]["code"], "default_value");
    EXPECT_EQ(problems[0]["file"], "DMX_Default_Values.xml");
    EXPECT_EQ(problems[0]["row"], 5);
    EXPECT_EQ(problems[1]["code"], "overlap");
    EXPECT_EQ(problems[1]["section"], "Modbus_Read");
    EXPECT_EQ(problems[1]["other_row"], 5);

    // Warnings alone leave the exit status 0; a folder that is not there gives 2.
    fs::remove(dir / "DMX_Default_Values.xml");
    EXPECT_EQ(run({"check", dir.path().string()}).code, 0);
    EXPECT_EQ(run({"check", (dir / "none").string()}).code, 2);
}

// One cell that fails twice (a Max Error beyond its range that no 32-bit integer holds either)
// is one problem, in the check and therefore in every count made from it.
TEST_F(CliTest, OneCellIsOneProblem)
{
    copyGoldenProject();
    std::string access = test::readFile(dir / "ModbusM_SetAccess.xml");
    // MaxError="5" is 12 characters; the new value is beyond the column's range and too large for
    // a 32-bit integer, yet must count once for that cell.
    access.replace(access.find("MaxError=\"5\""), 12, "MaxError=\"99999999999\"");
    test::writeFile(dir / "ModbusM_SetAccess.xml", access);
    const nlohmann::json json =
        nlohmann::json::parse(run({"check", "--json", dir.path().string()}).out);
    int onTheCell = 0;
    for (const nlohmann::json& problem : json["problems"])
        if (problem.value("section", "") == "Modbus_Read" && problem.value("row", 0) == 1 &&
            problem.value("attribute", "") == "MaxError")
            ++onTheCell;
    EXPECT_EQ(onTheCell, 1) << json.dump(1);
}

// An address the device would take otherwise than typed (300 kept as 44) is an error: checked,
// and never built into an image.
TEST_F(CliTest, AnImpossibleDeviceAddressIsAnErrorAndNotBuilt)
{
    copyGoldenProject();
    std::string parGen = readFile(dir / "ParGen.xml");
    // "<Ethernet_IP4>40<" is 17 characters; 300 does not fit in a byte, whose low part would be
    // 44.
    parGen.replace(parGen.find("<Ethernet_IP4>40<"), 17, "<Ethernet_IP4>300<");
    writeFile(dir / "ParGen.xml", parGen);
    const CliRun check = run({"check", dir.path().string()});
    EXPECT_NE(check.out.find("error: ParGen.xml The device address must be four numbers from 0 "
                             "to 255\n"),
              std::string::npos)
        << check.out;
    const CliRun build = run({"build", dir.path().string()});
    // Build refuses with 1, a finding, and writes no image.
    EXPECT_EQ(build.code, 1);
    EXPECT_NE(build.err.find("The device address must be four numbers"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "bin" / "bank1.bin"));
}

TEST_F(CliTest, TimingGivesTheModelsFigures)
{
    copyGoldenProject();
    // With turnaround 0 the figures come from the model alone.
    const CliRun result = run({"timing", dir.path().string(), "--turnaround", "0", "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["turnaround_us"], 0);
    ASSERT_EQ(json["rules"].size(), 4u);
    EXPECT_EQ(json["rules"][0]["section"], "Modbus_Read");
    EXPECT_EQ(json["rules"][0]["row"], 1);
    EXPECT_EQ(json["rules"][0]["function"], 3);
    // Four rules each rounded to a microsecond may differ from the pass total by up to 4 × 0.5 =
    // 2.
    long long sum = 0;
    for (const auto& rule : json["rules"])
        sum += rule["answered_us"].get<long long>();
    EXPECT_NEAR(static_cast<double>(json["pass_answered_us"].get<long long>()),
                static_cast<double>(sum), 2.0); // each rule rounded on its own
    // --turnaround with no value is 2; the command's help names its argument.
    EXPECT_EQ(run({"timing", dir.path().string(), "--turnaround"}).code, 2);
    EXPECT_NE(run({"timing", "--help"}).out.find("telvan-cli timing PROJECT_DIR"),
              std::string::npos);
}

TEST_F(CliTest, ExportAndImportGiveTheSameProjectFile)
{
    copyGoldenProject();
    const CliRun exported = run({"export", dir.path().string(), "--table", "read"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("\"Enable\",\"Slave_ID\",\"Type\""));
    writeFile(dir / "read.csv", exported.out);

    // --dry-run exits 0 and says nothing was written.
    const CliRun dry = run({"import", dir.path().string(), "--table", "read",
                            (dir / "read.csv").string(), "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("dry run: nothing was written"), std::string::npos);
    const CliRun imported =
        run({"import", dir.path().string(), "--table", "read", (dir / "read.csv").string()});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("rows read for the Read table"), std::string::npos);
    // Written anew, the file holds the same rules, each type spelled as the table's list spells
    // it, and the device gets the same images.
    std::string respelled = exported.out;
    // The golden file spells some types in capitals; after import each is spelled as the table's
    // list spells it, so the second export equals the first with those spellings replaced.
    for (const auto& [file, table] :
         {std::pair{"HOLDING REGISTER", "Holding Register"},
          std::pair{"INPUT REGISTER", "Input Register"}, std::pair{"INPUT STATUS", "Input Status"}})
        for (std::size_t at = respelled.find(file); at != std::string::npos;
             at = respelled.find(file))
            respelled.replace(at, std::string_view(file).size(), table);
    // The golden export must hold at least one capitalised spelling, or the comparison after it
    // would prove nothing.
    ASSERT_NE(respelled, exported.out);
    EXPECT_EQ(run({"export", dir.path().string(), "--table", "read"}).out, respelled);
    EXPECT_NE(readFile(dir / "ModbusM_SetAccess.xml").find("Temperatures"), std::string::npos);
    // The respelling changes no byte of the images.
    ASSERT_EQ(run({"build", dir.path().string()}).code, 0);
    EXPECT_EQ(readFile(dir / "bin" / "bank1.bin"), readFile(kGolden / "bank1.bin"));
    EXPECT_EQ(readFile(dir / "bin" / "bank2.bin"), readFile(kGolden / "bank2.bin"));
}

TEST_F(CliTest, AnImportWithARefusedLineWritesNothing)
{
    copyGoldenProject();
    const std::string before = readFile(dir / "DMX_Default_Values.xml");
    writeFile(dir / "dmx.csv", "Default_Value;Mnemonic\r\n1;a\r\n2\r\n");
    const CliRun result =
        run({"import", dir.path().string(), "--table", "dmx", (dir / "dmx.csv").string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find(
                  "refused: line 3, value \"2\": fields in this line and in the header: 1 / 2"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(readFile(dir / "DMX_Default_Values.xml"), before);
    // An unknown table name is trouble with the arguments, exit 2.
    EXPECT_EQ(run({"import", dir.path().string(), "--table", "nope", "x"}).code, 2);
}

TEST_F(CliTest, HelpAndUnknownCommands)
{
    EXPECT_EQ(run({"--help"}).code, 0);
    EXPECT_NE(run({"build", "--help"}).out.find("usage: telvan-cli build PROJECT_DIR"),
              std::string::npos);
    // No command at all, or an unknown one, is 2.
    EXPECT_EQ(run({"frobnicate"}).code, 2);
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({"--version"}).out, "telvan-cli 1.0.0\n");
}

TEST_F(CliTest, DiffNamesWhatChangesAndExitsByIt)
{
    // old and new start as the same golden project; new then changes one DMX default.
    for (const char* side : {"old", "new"}) {
        fs::create_directories(dir / side);
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(kGolden / "project" / file, dir / side / file);
    }
    std::string defaults = readFile(dir / "new" / "DMX_Default_Values.xml");
    // "128" with its quotes is 5 characters, so the first attribute value of 128 becomes 129.
    defaults.replace(defaults.find("\"128\""), 5, "\"129\"");
    writeFile(dir / "new" / "DMX_Default_Values.xml", defaults);
    ASSERT_EQ(run({"build", (dir / "old").string()}).code, 0);
    ASSERT_EQ(run({"build", (dir / "new").string()}).code, 0);

    // diff takes a project folder or its bin folder; the same images give no output and exit 0.
    const CliRun same = run({"diff", (dir / "old").string(), (dir / "old" / "bin").string()});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // A difference is a finding, exit 1, one line per change.
    const CliRun changed = run({"diff", (dir / "old").string(), (dir / "new").string()});
    EXPECT_EQ(changed.code, 1);
    EXPECT_EQ(changed.out, "DMX channel 2: 128 -> 129\n");
    // Four image files in place of two folders, old bank1 and bank2 then new; the JSON lists the
    // DMX change and no rule changes.
    const CliRun files =
        run({"diff", (dir / "old/bin/bank1.bin").string(), (dir / "old/bin/bank2.bin").string(),
             (dir / "new/bin/bank1.bin").string(), (dir / "new/bin/bank2.bin").string(), "--json"});
    EXPECT_EQ(files.code, 1);
    const nlohmann::json json = nlohmann::json::parse(files.out);
    EXPECT_EQ(json["dmx"][0]["channel"], 2);
    EXPECT_EQ(json["dmx"][0]["new"], 129);
    EXPECT_TRUE(json["rules"].empty());
    // The record of an update is listed, and an archive entry is an image set for diff.
    UpdateManifest manifest;
    manifest.deviceAddress = "10.1.2.3";
    manifest.updateOption = "Configuration";
    // archiveUpdate records an update of old; the entry's folder holds an image set diff can read.
    const ArchiveWrite record = archiveUpdate(dir / "old", dir / "old" / "ParGen.xml", manifest,
                                              std::chrono::system_clock::now());
    ASSERT_TRUE(record.entry) << record.failure;
    const CliRun history = run({"history", (dir / "old").string(), "--json"});
    EXPECT_EQ(history.code, 0) << history.err;
    const nlohmann::json entries = nlohmann::json::parse(history.out)["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["device_address"], "10.1.2.3");
    // 2177 is the checksum the golden images carry; the manifest sets no updater exit code, so
    // history shows null for it.
    EXPECT_EQ(entries[0]["checksum"], 2177);
    EXPECT_TRUE(entries[0]["updater_exit_code"].is_null());
    EXPECT_EQ(run({"diff", record.entry->folder.string(), (dir / "new").string()}).out,
              "DMX channel 2: 128 -> 129\n");

    // A missing side is 2, naming the first image it could not open.
    const CliRun missing = run({"diff", (dir / "old").string(), (dir / "none").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("none/bank1.bin: No such file or directory"), std::string::npos);
}

// The report read back as text by pdftotext, a program apart.
TEST_F(CliTest, ReportWritesAPdfWithTheConfigurationItsRulesAndTheChecksum)
{
    fs::create_directories(dir / "Hall A");
    for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
        fs::copy_file(kGolden / "project" / file, dir / "Hall A" / file);
    const fs::path pdf = dir / "report.pdf";
    // pdfText reads the PDF back as text; each expected phrase must appear in it.
    const CliRun written = run({"report", (dir / "Hall A").string(), "--output", pdf.string(),
                                "--technician", "J. Rossi"});
    ASSERT_EQ(written.code, 0) << written.err;
    const std::optional<std::string> read = test::pdfText(pdf);
    ASSERT_TRUE(read);
    const std::string& text = *read;
    for (const char* expected :
         {"Commissioning report", "Hall A", "Temperatures", "Relays", "2177", "J. Rossi",
          "page 1 of", "House lights",
          // the map's key: each rule's colour with its row and bytes
          "Row 1: Temperatures (bytes 0\u201319)", "Row 5: Door (byte 2)", "by two rules",
          // every column the device gets, the conversions beside, numbers and types whole
          "Max", "errors", "On", "change", "CMD", "Holding Register", "100000", "1496", "LITTLE",
          ": 10", "Topic index"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("Disabled"), std::string::npos); // a rule that is not enabled
    EXPECT_EQ(text.find("HOLDING"), std::string::npos);  // the table's own spelling

    // Without --output, or with one in a folder that does not exist, the report is refused with 2.
    EXPECT_EQ(run({"report", (dir / "Hall A").string()}).code, 2);
    EXPECT_EQ(run({"report", (dir / "Hall A").string(), "--output",
                   (dir / "no-such-folder" / "r.pdf").string()})
                  .code,
              2);
}

// The footer prints a name as it is, and a long one gives way to "page N of M".
TEST_F(CliTest, ReportFooterKeepsThePageNumberWhateverTheName)
{
    // %1 and %2 must print as they are, and the 200-character name checks that the page number
    // survives a long name.
    for (const std::string& name : {std::string("Rack %1 %2"), std::string(200, 'L')}) {
        fs::create_directories(dir / name);
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(kGolden / "project" / file, dir / name / file);
        const fs::path pdf = dir / "footer.pdf";
        ASSERT_EQ(run({"report", (dir / name).string(), "--output", pdf.string()}).code, 0);
        const std::optional<std::string> read = test::pdfText(pdf);
        ASSERT_TRUE(read);
        const std::string& text = *read;
        // Only the short name is looked for whole; the long one need not fit beside the page
        // number.
        if (name.size() < 20) {
            EXPECT_NE(text.find(name + " \u2013 page 1 of"), std::string::npos);
        }
        // Both reports reach a second page, and its number shows.
        EXPECT_NE(text.find("page 2 of"), std::string::npos) << name.substr(0, 10);
    }
}

TEST_F(CliTest, NewCreatesAConfigurationWhereTheConfiguratorKeepsThem)
{
    setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
    // new places the configuration under PROJECTS in TELVAN_DATA_DIR and prints its path and
    // device address.
    const CliRun created = run({"new", "Stage 3"});
    const CliRun again = run({"new", "Stage 3"});
    // A name that would leave PROJECTS is refused with 1, and nothing is made beside data.
    const CliRun outside = run({"new", "../Stage 3"});
    unsetenv("TELVAN_DATA_DIR");
    EXPECT_EQ(created.code, 0) << created.err;
    EXPECT_EQ(created.out,
              (dir / "data" / "PROJECTS" / "Stage 3").string() + "\ndevice address 192.168.0.5\n");
    EXPECT_TRUE(fs::is_directory(dir / "data" / "PROJECTS" / "Stage 3" / "bin"));
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
    EXPECT_EQ(outside.code, 1);
    EXPECT_FALSE(fs::exists(dir / "Stage 3"));
}

// A configuration is named as the configurator names it, in the user's PROJECTS.
TEST_F(CliTest, AConfigurationIsFoundByItsName)
{
    fs::create_directories(dir / "data" / "PROJECTS" / "Hall A");
    for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
        fs::copy_file(kGolden / "project" / file, dir / "data" / "PROJECTS" / "Hall A" / file);
    setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
    // build resolves a bare name under PROJECTS; a missing name is 2, as is one that climbs out
    // with ..
    const CliRun named = run({"build", "Hall A"});
    const CliRun missing = run({"build", "Hall B"});
    const CliRun outside = run({"build", "../Hall A"});
    unsetenv("TELVAN_DATA_DIR");
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(readFile(dir / "data" / "PROJECTS" / "Hall A" / "bin" / "bank1.bin"),
              readFile(kGolden / "bank1.bin"));
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no such folder: Hall B"), std::string::npos);
    EXPECT_EQ(outside.code, 2);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Each command has its own help; a command with wrong arguments prints only its usage line.
TEST(CliHelpTest, EachCommandHasItsOwnHelpAndUsageLine)
{
    // Every command must answer help COMMAND and COMMAND --help with the same text, beginning with
    // its usage line and giving exit codes and an example.
    for (const char* command : {"build", "inspect", "check", "timing", "export", "import", "probe",
                                "diff", "history", "report", "new"}) {
        const CliRun asked = run({"help", command});
        const CliRun flag = run({command, "--help"});
        EXPECT_EQ(asked.code, 0) << command;
        EXPECT_EQ(asked.out, flag.out) << command;
        EXPECT_TRUE(asked.out.starts_with(std::string("usage: telvan-cli ") + command))
            << asked.out;
        EXPECT_NE(asked.out.find("exit codes: "), std::string::npos) << command;
        EXPECT_NE(asked.out.find("example: telvan-cli " + std::string(command)), std::string::npos)
            << command;
        // Run with no arguments, each command exits 2 and prints its usage on stderr.
        const CliRun bare = run({command});
        EXPECT_EQ(bare.code, 2) << command;
        EXPECT_TRUE(bare.err.starts_with(std::string("usage: telvan-cli ") + command)) << bare.err;
        // "usage: " is 7 characters, so for inspect the name sits at 7 and for every other command
        // it must not appear: a bare command printing a help that names inspect fails here.
        EXPECT_EQ(bare.err.find("telvan-cli inspect"),
                  command == std::string("inspect") ? std::size_t{7} : std::string::npos)
            << command << ": the whole help for a missing argument";
    }
    // help with an unknown command is 2.
    EXPECT_EQ(run({"help", "bogus"}).code, 2);
}

// inspect names what a coded field means; diff takes configurations by name.
TEST_F(CliTest, InspectNamesCodedFieldsAndDiffTakesNames)
{
    const CliRun inspected = run({"inspect", (kGolden / "bank1.bin").string()});
    for (const char* named : {"ModbusParity: 2 (even)", "ModbusStopBits: 0 (1 stop bit)",
                              "ModbusSerialRs232: 0 (RS485)"})
        EXPECT_NE(inspected.out.find(named), std::string::npos) << named;
    for (const char* name : {"Hall A", "Hall B"}) {
        fs::create_directories(dir / "data" / "PROJECTS" / name);
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(kGolden / "project" / file, dir / "data" / "PROJECTS" / name / file);
    }
    // Hall B's ParGen.xml holds only Ethernet_EN_GAT set to 0, so its gateway is off and its
    // images differ from Hall A's.
    writeFile(dir / "data" / "PROJECTS" / "Hall B" / "ParGen.xml",
              "<Par_Gen><Ethernet_EN_GAT>0</Ethernet_EN_GAT></Par_Gen>");
    setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
    // Results are kept and asserted after TELVAN_DATA_DIR is unset, so a failing ASSERT cannot
    // leave it set for later tests.
    const bool built = run({"build", "Hall A"}).code == 0 && run({"build", "Hall B"}).code == 0;
    const CliRun compared = run({"diff", "Hall A", "Hall B"});
    const CliRun gateway =
        run({"inspect", (dir / "data" / "PROJECTS" / "Hall B" / "bin" / "bank1.bin").string()});
    unsetenv("TELVAN_DATA_DIR");
    ASSERT_TRUE(built);
    EXPECT_EQ(compared.code, 1) << compared.err;
    EXPECT_NE(gateway.out.find("GatewayAddress: 255.255.255.255 (not used)"), std::string::npos)
        << gateway.out;
}

} // namespace
} // namespace telvan
