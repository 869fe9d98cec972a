// What the command line refuses so that nothing of the user's is lost: folders that are not
// configurations, outputs that are not regular files, imports the program could not read back,
// reports on a full disk, a configuration another program holds.
#include "CliRun.h"

#include "TempDir.h"
#include "base/FolderLock.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Golden fixtures shared by every test here: each configuration starts as a copy of the project
// files in it, so every test begins from the same known state.
const fs::path kGolden = fs::path(TELVAN_FIXTURES) / "golden";

using test::CliRun;
using test::run;

// Fixture that gives each test a fresh configuration folder, whose name holds a space, inside a
// temporary directory that belongs to that test alone.
class CliSafetyTest : public ::testing::Test
{
protected:
    CliSafetyTest()
    {
        // The configuration sits one level below dir, so a test can put things beside it (an
        // outside folder, a FIFO, a CSV) that the commands must leave untouched.
        fs::create_directories(project);
        // No bin folder is copied, so the first build creates it, and a test can put its own bin
        // in place before that.
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(kGolden / "project" / file, project / file);
    }
    // Commands take the folder as a string argument, as a user would type it.
    std::string folder() const { return project.string(); }
    // dir must stay declared before project: members are initialised in declaration order, and
    // project is computed from dir.
    TempDir dir;
    const fs::path project = dir / "Hall A";
};

// A bin that is a link is never followed: what it points at stays where it is.
TEST_F(CliSafetyTest, ABinThatIsALinkIsRefusedAndItsTargetKept)
{
    fs::create_directories(dir / "outside");
    writeFile(dir / "outside" / "notes.txt", "the user's notes");
    // The link is relative and resolves through the configuration folder to outside, so a build
    // that followed it would write its images among the user's notes.
    fs::create_directory_symlink("../outside", project / "bin");
    const CliRun build = run({"build", folder()});
    EXPECT_EQ(build.code, 2);
    EXPECT_NE(build.err.find("symbolic link"), std::string::npos) << build.err;
    // The link itself must still be there, not replaced by a real folder.
    EXPECT_TRUE(fs::is_symlink(project / "bin"));
    EXPECT_EQ(readFile(dir / "outside" / "notes.txt"), "the user's notes");
    // Exactly one entry is left in outside: the notes, with no bank file written beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
}

TEST_F(CliSafetyTest, AFolderThatIsNoConfigurationIsRefusedByEveryCommand)
{
    // The folder differs from the fresh configuration made at the end of this test only in that
    // its bin holds a file a build does not write.
    const fs::path other = dir / "usr";
    fs::create_directories(other / "bin");
    writeFile(other / "bin" / "ls", "a program");
    // Every command that reads or writes a configuration is tried in turn; command[0] names the
    // failing one in the message.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"build", other.string()},
          {"check", other.string()},
          {"export", other.string(), "--table", "read"},
          {"history", other.string()}}) {
        const CliRun result = run(command);
        EXPECT_EQ(result.code, 2) << command[0];
        EXPECT_NE(result.err.find("not a configuration"), std::string::npos) << result.err;
    }
    // ls keeps its contents and no image lands in the foreign bin.
    EXPECT_EQ(readFile(other / "bin" / "ls"), "a program");
    EXPECT_FALSE(fs::exists(other / "bin" / "bank1.bin"));

    // A configuration just created holds only an empty bin, and builds.
    fs::create_directories(dir / "New" / "bin");
    // Exit 0 here shows that lacking the project XML files alone is no reason to refuse, so the
    // refusals above came from what usr/bin held.
    EXPECT_EQ(run({"build", (dir / "New").string()}).code, 0);
}

// Outputs that exist and are not regular files are refused before anything is written.
TEST_F(CliSafetyTest, OutputsThatAreNotRegularFilesAreRefused)
{
    // A FIFO, a symbolic link to a regular file and, when running as root, a character device:
    // none may be opened and written as an output.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    writeFile(dir / "target.csv", "kept");
    fs::create_symlink(dir / "target.csv", dir / "link.csv");
    std::vector<fs::path> outputs = {dir / "fifo", dir / "link.csv"};
    // Creating a device node needs root; without it the list keeps two entries, which the check at
    // the end relies on.
    if (geteuid() == 0 && mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        outputs.push_back(dir / "null");
    for (const fs::path& output : outputs) {
        const CliRun exported =
            run({"export", folder(), "--table", "read", "--output", output.string()});
        EXPECT_EQ(exported.code, 2) << output;
        // Only export's wording is checked; report is held to its exit code alone.
        EXPECT_NE(exported.err.find("not a regular file"), std::string::npos) << exported.err;
        const CliRun report = run({"report", folder(), "--output", output.string()});
        EXPECT_EQ(report.code, 2) << output;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    // Writing through the link would have replaced the target's contents.
    EXPECT_EQ(readFile(dir / "target.csv"), "kept");
    if (outputs.size() == 3) {
        EXPECT_TRUE(fs::is_character_file(dir / "null"));
    }
}

// One refused import: the table it goes to, the CSV body, and a piece of text the refusal must
// contain; name becomes the test's name.
struct RefusedImport
{
    const char* name;
    const char* table;
    std::string csv;
    std::string said; // what the refusal says
};

// Parameterised over RefusedImport and built on CliSafetyTest, so each case gets its own fresh
// configuration.
class RefusedImportTest : public CliSafetyTest, public ::testing::WithParamInterface<RefusedImport>
{};

// What a project file cannot hold, or a row the checks refuse, leaves the file as it was.
TEST_P(RefusedImportTest, LeavesTheProjectFileAsItWas)
{
    const RefusedImport& c = GetParam();
    const std::string header = "Enable,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,"
                               "Bit,Mnemonic\n";
    // The read table's header is added unless the case brings its own: the DMX cases start with
    // Default_Value (NoKnownColumn too, since its header begins with those letters), and the
    // UTF-16 case starts with byte 0xFF.
    writeFile(dir / "in.csv", c.csv.starts_with("Default_Value") || c.csv.starts_with("\xFF")
                                  ? c.csv
                                  : header + c.csv);
    // Both project files are kept, so a refusal that still wrote the other table's file is caught
    // too.
    const std::string before = readFile(project / "ModbusM_SetAccess.xml");
    const std::string dmxBefore = readFile(project / "DMX_Default_Values.xml");
    const CliRun imported =
        run({"import", folder(), "--table", c.table, (dir / "in.csv").string()});
    // 1, not 2: a refused row is the command's finding about the input's content.
    EXPECT_EQ(imported.code, 1) << imported.out << imported.err;
    // The wording is looked for in both streams together.
    EXPECT_NE((imported.out + imported.err).find(c.said), std::string::npos)
        << imported.out << imported.err;
    EXPECT_EQ(readFile(project / "ModbusM_SetAccess.xml"), before);
    EXPECT_EQ(readFile(project / "DMX_Default_Values.xml"), dmxBefore);
}

const std::string kGoodRow = "Y,1,Holding Register,0,2,100,0,0,,ok\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImportTest,
    ::testing::Values(
        RefusedImport{"Bell", "read", kGoodRow + "Y,2,Coil Status,0,8,100,0,4,0,ring\x07\n",
                      "line 3, value \"ring\x07\": the Mnemonic value holds control character "
                      "(U+0007)"},
        RefusedImport{"Escape", "read", "Y,2,Coil Status,0,8,100,0,4,0,\x1b[31m\n",
                      "control character (U+001B)"},
        RefusedImport{"NulCutsNothing", "read",
                      std::string("Y,2,Coil Status,0,8,100,0,4,0,a") + '\0' + "b\n",
                      "a NUL character"},
        RefusedImport{"SlaveOutOfRange", "read", "Y,999,Holding Register,0,2,100,0,0,,x\n",
                      "refused: line 2"},
        RefusedImport{"AddressOutOfRange", "read",
                      kGoodRow + "Y,1,Holding Register,70000,2,100,0,0,,x\n", "refused: line 3"},
        RefusedImport{"NPointZero", "read", "Y,1,Holding Register,0,0,100,0,0,,x\n",
                      "refused: line 2"},
        RefusedImport{"PositionPastTheArea", "read", "Y,1,Holding Register,0,1,100,0,1500,,x\n",
                      "refused: line 2"},
        RefusedImport{"HexSlave", "read", "Y,0x10,Holding Register,0,1,100,0,0,,x\n",
                      "refused: line 2"},
        // Lines count as an editor counts them: blank lines and breaks inside quotes too.
        RefusedImport{"PhysicalLines", "read",
                      kGoodRow + "\nY,1,Holding Register,0,1,100,0,0,,\"two\nlines\"\n"
                                 "Y,1,Holding Register,0,0,100,0,0,,x\n",
                      "refused: line 6"},
        RefusedImport{"DmxOutOfRange", "dmx", "Default_Value,Mnemonic\n5,a\n300,b\n",
                      "refused: line 3"},
        RefusedImport{"Utf16", "dmx",
                      std::string("\xFF\xFE"
                                  "D\0e\0",
                                  6),
                      "UTF-16 is not supported; save the file as UTF-8"},
        RefusedImport{"NoKnownColumn", "dmx", "Default_Value_X,bar\n1,2\n",
                      "names none of the table's columns"}),
    [](const auto& info) { return std::string(info.param.name); });

// Overlong forms and surrogates are not UTF-8: such a file is read as Windows-1252, and what is
// written can be read back.
TEST_F(CliSafetyTest, OverlongFormsAndSurrogatesNeverReachTheProjectFile)
{
    // Row 1 holds an overlong form, row 2 a surrogate; neither is valid UTF-8, so the whole file
    // is taken as Windows-1252 and the import succeeds rather than being refused.
    writeFile(dir / "in.csv", "Default_Value,Mnemonic\n1,a\xC0\x80z\n2,b\xED\xA0\x80z\n");
    const CliRun imported = run({"import", folder(), "--table", "dmx", (dir / "in.csv").string()});
    ASSERT_EQ(imported.code, 0) << imported.out << imported.err;
    const CliRun exported = run({"export", folder(), "--table", "dmx"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    // Each raw byte of row 1 comes back as the UTF-8 of the character it stands for in
    // Windows-1252, a value the next import reads the same way.
    EXPECT_NE(exported.out.find("\"1\",\"a\xC3\x80\xE2\x82\xACz\""), std::string::npos)
        << exported.out.substr(0, 200);
}

TEST_F(CliSafetyTest, ALongRefusedValueIsShownCut)
{
    // A Slave_ID of 100000 digits must be refused.
    writeFile(dir / "in.csv",
              "Slave_ID,Type,Mnemonic\n" + std::string(100000, '9') + ",Coil Status,x\n");
    const CliRun imported = run({"import", folder(), "--table", "read", (dir / "in.csv").string()});
    EXPECT_EQ(imported.code, 1);
    // The message quoting it stays under 2000 bytes: the value is cut and marked.
    EXPECT_LT(imported.out.size(), 2000u);
    EXPECT_NE(imported.out.find("\xE2\x80\xA6"), std::string::npos); // the ellipsis
}

// A spreadsheet shows cells that look like formulas as text; the program's own export comes back
// as it was.
TEST_F(CliSafetyTest, FormulaLikeCellsAreGuardedAndComeBack)
{
    // Cells starting with =, @, -, + or a tab must come out with a leading apostrophe; -5 is a
    // number and comes out bare, and ''=kept comes out as it went in.
    writeFile(dir / "in.csv", "Default_Value,Mnemonic\n0,\"=1+1\"\n0,@SUM(A1)\n0,-x\n0,''=kept\n"
                              "0,\"\tTab\"\n0,+A1\n0,-5\n");
    ASSERT_EQ(run({"import", folder(), "--table", "dmx", (dir / "in.csv").string()}).code, 0);
    const std::string dmxFile = readFile(project / "DMX_Default_Values.xml");
    const CliRun exported = run({"export", folder(), "--table", "dmx"});
    for (const char* guarded : {"\"'=1+1\"", "\"'@SUM(A1)\"", "\"'-x\"", "\"''=kept\"",
                                "\"'\tTab\"", "\"'+A1\"", "\"-5\""})
        EXPECT_NE(exported.out.find(guarded), std::string::npos) << guarded << exported.out;
    // The export read back must leave the project file byte for byte as the first import wrote it,
    // so no guard apostrophe is stored a second time.
    writeFile(dir / "again.csv", exported.out);
    ASSERT_EQ(run({"import", folder(), "--table", "dmx", (dir / "again.csv").string()}).code, 0);
    EXPECT_EQ(readFile(project / "DMX_Default_Values.xml"), dmxFile);
}

// Every attribute the device gets survives an export and an import: the images do not change.
TEST_F(CliSafetyTest, ConversionsAndTopicsSurviveCsvAndTheImagesStayTheSame)
{
    // A read rule and a write rule carrying conversions, topics, signed and endian attributes: the
    // columns a CSV round trip could drop.
    writeFile(
        project / "ModbusM_SetAccess.xml",
        "<EtherNetIP_to_Modbus><Modbus_Read>"
        "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" NPoint=\"2\" "
        "PollTime=\"100\" MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" "
        "Index_Topic=\"7\" Mnemonic=\"a\" Float_Conv=\"Y\" Operation=\"X 100\" Endian=\"\" "
        "Signed=\"Y\"/></Modbus_Read><Modbus_Write>"
        "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Holding Register\" Address=\"0\" "
        "NPoint=\"2\" PollTime=\"100\" OnChange=\"N\" OnCMD=\"N\" MaxError=\"0\" "
        "Position=\"4\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"b\" Index_Topic=\"3\" "
        "Float_Conv=\"Y\" Operation=\": 0.08\" Endian=\"LITTLE\"/></Modbus_Write>"
        "</EtherNetIP_to_Modbus>");
    ASSERT_EQ(run({"build", folder()}).code, 0);
    // Only bank2 is compared afterwards; the round trip must leave it byte for byte the same.
    const std::string bank2 = readFile(project / "bin" / "bank2.bin");
    // Each table is exported and imported back in turn, so both read and write rows pass through
    // CSV before the second build.
    for (const char* table : {"read", "write"}) {
        const CliRun exported = run({"export", folder(), "--table", table});
        ASSERT_EQ(exported.code, 0) << exported.err;
        writeFile(dir / "t.csv", exported.out);
        const CliRun imported =
            run({"import", folder(), "--table", table, (dir / "t.csv").string()});
        ASSERT_EQ(imported.code, 0) << imported.out << imported.err;
    }
    ASSERT_EQ(run({"build", folder()}).code, 0);
    EXPECT_EQ(readFile(project / "bin" / "bank2.bin"), bank2);
}

// While an update holds the configuration, a build or an import is refused, not queued.
TEST_F(CliSafetyTest, AConfigurationHeldByAnUpdateIsNotRebuilt)
{
    // A first build gives the image to compare against later.
    ASSERT_EQ(run({"build", folder()}).code, 0);
    const std::string bank1 = readFile(project / "bin" / "bank1.bin");
    std::string failure;
    // The lock is held in this process while the commands run, as an update would hold it.
    std::optional<FolderLock> held = FolderLock::tryLock(project, failure);
    ASSERT_TRUE(held) << failure;
    // With ParGen.xml changed, a build that got through would change bank1.bin, so an unchanged
    // image shows nothing was built.
    writeFile(project / "ParGen.xml", "<Par_Gen><DMX_Num_Channels>8</DMX_Num_Channels></Par_Gen>");
    const CliRun refused = run({"build", folder()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(": Another program is updating or changing this configuration. "
                               "Try again when it has finished.\n"),
              std::string::npos)
        << refused.err;
    writeFile(dir / "in.csv", "Default_Value,Mnemonic\n1,a\n");
    // An import is refused with 2 as well.
    EXPECT_EQ(run({"import", folder(), "--table", "dmx", (dir / "in.csv").string()}).code, 2);
    EXPECT_EQ(readFile(project / "bin" / "bank1.bin"), bank1);
    // Releasing the lock lets the same build succeed, and the new bank1.bin differs, so the
    // ParGen.xml change was one a build picks up.
    held.reset();
    EXPECT_EQ(run({"build", folder()}).code, 0);
    EXPECT_NE(readFile(project / "bin" / "bank1.bin"), bank1);
}

// One convention: 0 done, 1 the command's finding, 2 trouble with the input or the output.
TEST_F(CliSafetyTest, TimingRefusesWhatItCannotTimeTruthfully)
{
    // A turnaround of 5000 ms is more than the 2500 ms time-out, so no true figure exists and
    // timing refuses with 2 rather than report one.
    const CliRun tooLate = run({"timing", folder(), "--turnaround", "5000"});
    EXPECT_EQ(tooLate.code, 2);
    EXPECT_NE(tooLate.err.find("longer than the time-out of 2500 ms"), std::string::npos)
        << tooLate.err;
    // An opening tag with no close makes the rules file malformed; timing and check both treat
    // that as trouble with the input, exit 2.
    writeFile(project / "ModbusM_SetAccess.xml", "<EtherNetIP_to_Modbus>");
    const CliRun malformed = run({"timing", folder()});
    EXPECT_EQ(malformed.code, 2);
    EXPECT_NE(malformed.err.find("not well-formed"), std::string::npos) << malformed.err;
    EXPECT_EQ(run({"check", folder()}).code, 2);
    // With the rules file gone, timing has nothing to time and says so, still with 2.
    fs::remove(project / "ModbusM_SetAccess.xml");
    const CliRun missing = run({"timing", folder()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no rules to time"), std::string::npos) << missing.err;
}

TEST_F(CliSafetyTest, NewRefusesNamesThatCannotBeAConfiguration)
{
    // Points the configurator's data at the temp dir, so new creates its folders under
    // dir/data/PROJECTS.
    setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
    // A name starting with a dash, one of blanks only, and a repeated name are each refused with
    // 1; only the first Hall B is created.
    const CliRun dash = run({"new", "-rf"});
    const CliRun blanks = run({"new", "   "});
    const CliRun good = run({"new", "Hall B"});
    const CliRun again = run({"new", "Hall B"});
    unsetenv("TELVAN_DATA_DIR");
    EXPECT_EQ(dash.code, 1);
    EXPECT_EQ(blanks.code, 1);
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(fs::is_directory(dir / "data" / "PROJECTS" / "Hall B"));
    // -rf was never created as a folder.
    EXPECT_FALSE(fs::exists(dir / "data" / "PROJECTS" / "-rf"));
}

// The next converter from the last: the address said first, the copy buildable at once; a
// missing OTHER, a missing value of --from or a name taken change nothing.
TEST_F(CliSafetyTest, NewFromCopiesAnotherAtTheNextFreeAddress)
{
    setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
    // Hall B gets a fresh address; Hall C, copied from it, gets the next free one, whose last part
    // is one higher.
    const CliRun first = run({"new", "Hall B"});
    const CliRun copy = run({"new", "Hall C", "--from", "Hall B"});
    // The copy builds by name at once, with no further step.
    const CliRun built = run({"build", "Hall C"});
    // hall c differs from Hall C only in case and is still refused as taken, with 1.
    const CliRun taken = run({"new", "hall c", "--from", "Hall B"});
    // An unknown source and --from without a value are trouble with the arguments, 2; neither
    // creates Hall D.
    const CliRun nowhere = run({"new", "Hall D", "--from", "Nowhere"});
    const CliRun noValue = run({"new", "Hall D", "--from"});
    // Unset before the ASSERTs below, which would return early and leave it set for later tests.
    unsetenv("TELVAN_DATA_DIR");
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_TRUE(copy.out.starts_with("device address 192.168.0.6 (the next free one after Hall "
                                     "B's)\n"))
        << copy.out;
    EXPECT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(taken.code, 1);
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(noValue.code, 2);
    EXPECT_FALSE(fs::exists(dir / "data" / "PROJECTS" / "Hall D"));
}

// A record edited by hand is listed as it is: damaged ones said so, control characters escaped.
TEST_F(CliSafetyTest, HistoryListsDamagedRecordsAndEscapesWhatTheyHold)
{
    // A hand-made record whose device address holds an escape sequence and whose checksum is
    // beyond 32 bits.
    const fs::path entry = project / "history" / "20261212-120000";
    fs::create_directories(entry);
    writeFile(entry / "manifest.json",
              R"({"time_utc":"2026-12-12T12:00:00Z","time_local":"2026-12-12 13:00:00 +0100",)"
              R"("device_address":"10.0.0.1\u001b[2J","checksum":5000000000})");
    // A second record with a field that must be true or false but holds a string.
    fs::create_directories(project / "history" / "20261212-130000");
    writeFile(project / "history" / "20261212-130000" / "manifest.json", R"({"read_back":"yes"})");
    const CliRun listed = run({"history", folder()});
    EXPECT_EQ(listed.code, 0) << listed.err;
    // The ESC byte is printed as the four characters \x1B and no raw ESC reaches the output, so a
    // record cannot drive the terminal.
    EXPECT_NE(listed.out.find("10.0.0.1\\x1B[2J"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
    // The large checksum is printed whole.
    EXPECT_NE(listed.out.find("checksum 5000000000"), std::string::npos);
    // The damaged record is listed with its reason, and the command still exits 0.
    EXPECT_NE(listed.out.find(
                  "damaged record: manifest.json has a field that is not true or false: read_back"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(run({"history", folder(), "--json"}).code, 0);
}

// A DMX file that names its channels sets those channels and leaves the others alone.
TEST_F(CliSafetyTest, DmxDefaultsAreImportedByChannelNumber)
{
    // All 256 channels are set to 9 and named m1 to m256, so a later change to one channel stands
    // out against the rest.
    writeFile(
        dir / "all.csv", "Default_Value,Mnemonic\n" + [] {
            std::string rows;
            for (int channel = 1; channel <= 256; ++channel)
                rows += "9,m" + std::to_string(channel) + "\n";
            return rows;
        }());
    ASSERT_EQ(run({"import", folder(), "--table", "dmx", (dir / "all.csv").string()}).code, 0);
    // A file with a Channel column sets channel 5 alone.
    writeFile(dir / "five.csv", "Channel,Default_Value\n5,77\n");
    const CliRun imported =
        run({"import", folder(), "--table", "dmx", (dir / "five.csv").string()});
    ASSERT_EQ(imported.code, 0) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("sets 1 channel by number"), std::string::npos) << imported.out;
    const CliRun exported = run({"export", folder(), "--table", "dmx"});
    // Export puts Channel first, quotes every field and ends lines with CR LF.
    EXPECT_TRUE(exported.out.starts_with("\"Channel\",\"Default_Value\",\"Mnemonic\"\r\n"
                                         "\"1\",\"9\",\"m1\"\r\n"));
    EXPECT_NE(exported.out.find("\"5\",\"77\",\"m5\"\r\n\"6\",\"9\",\"m6\""),
              std::string::npos); // the file has no Mnemonic: channel 5 keeps its own

    writeFile(dir / "bad.csv", "Channel,Default_Value\n5,1\n5,2\n0,3\n");
    const CliRun refused = run({"import", folder(), "--table", "dmx", (dir / "bad.csv").string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.out.find("line 3, value \"5\": the channel is already set by line 2"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("line 4, value \"0\": the channel must be a number from 1 to 256"),
              std::string::npos)
        << refused.out;
}

// A report on a full disk says so, and an existing report stays whole.
TEST_F(CliSafetyTest, AReportOnAFullDiskFailsAndKeepsTheOldOne)
{
    // Needs root for unshare and mount; the work runs in a forked child, so the mount namespace
    // and its small tmpfs go away with it.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs in a mount namespace of its own";
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mount namespace of its own, with / made recursively private so the tmpfs does not show
        // outside it, then a 2 MiB tmpfs on disk; 77 tells the parent to skip, and _exit leaves
        // the parent's atexit handlers unrun.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
            _exit(77);
        // cli::run is called directly and results leave only through the exit code, since gtest
        // expectations made in a child would not reach the parent.
        std::ostringstream out, err;
        const fs::path pdf = disk / "report.pdf";
        // A first report on the empty disk must succeed, giving the old report to protect.
        if (cli::run({"report", project.string(), "--output", pdf.string()}, out, err) != 0)
            _exit(10);
        const std::string before = readFile(pdf);
        test::fillDisk(disk);
        // Replacing the report and writing a new one must both fail with 2.
        const int full = cli::run({"report", project.string(), "--output", pdf.string()}, out, err);
        const int fresh = cli::run(
            {"report", project.string(), "--output", (disk / "new.pdf").string()}, out, err);
        if (full != 2 || fresh != 2)
            _exit(11);
        // The old report must be unchanged, and no partial new.pdf may remain.
        if (readFile(pdf) != before)
            _exit(12);
        if (fs::exists(disk / "new.pdf"))
            _exit(13);
        // The system's reason must reach stderr.
        _exit(err.str().find("No space left on device") == std::string::npos ? 14 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's sign that no tmpfs could be mounted.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: first report failed, 11: a failure reported as success, 12: old report changed, "
           "13: an empty new report left, 14: the reason not said";
}

} // namespace
} // namespace telvan
