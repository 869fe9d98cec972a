/*
 * Tests the telvan-cli profile commands place, save, list and show against a configuration "Hall"
 * made by `new` inside a temporary data folder that TELVAN_DATA_DIR points to. SetUp also writes a
 * two-row profile "Meter" into PROFILES. The tests place it into the Read table and check the
 * result through `export` and the bytes of the access file, then save rows back as profiles. Exit
 * codes follow one scheme: 0 for success, 1 for rows the checks refuse, 2 for bad usage or input
 * that cannot be read. The last test runs the built program through popen to see the profiles
 * shipped with it.
 */
#include "CliRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::readFile;
using test::run;
using test::TempDir;
using test::writeFile;

class ProfileCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first run so that every run, and any child process, uses the temporary
        // data folder. TearDown unsets it so other tests are unaffected.
        setenv("TELVAN_DATA_DIR", (dir / "data").c_str(), 1);
        ASSERT_EQ(run({"new", "Hall"}).code, 0);
        fs::create_directories(dir / "data" / "PROFILES");
        // CRLF lines: comment header lines, then the column names, then two Input Register rows of
        // 2 points each at addresses 0 and 6.
        writeFile(dir / "data" / "PROFILES" / "Meter.csv",
                  "# Telvan_DMX slave profile\r\n# Name: Meter\r\n# Model: Two floats\r\n"
                  "Type,Address,NPoint,PollTime,MaxError,Mnemonic\r\n"
                  "Input Register,0,2,2000,3,Voltage [V]\r\n"
                  "Input Register,6,2,2000,3,Current [A]\r\n");
    }
    void TearDown() override { unsetenv("TELVAN_DATA_DIR"); }
    fs::path accessFile() const
    {
        // The access file of Hall. A configuration made only by `new` has no such file yet.
        return dir / "data" / "PROJECTS" / "Hall" / "ModbusM_SetAccess.xml";
    }
    TempDir dir;
};

// Placed for a slave from a byte (a dry run first, which writes nothing); placed again on the same
// bytes it is refused with the overlap named and the file stays as it was.
TEST_F(ProfileCommandTest, PlaceAppendsTheRowsOrRefusesThemWithTheChecksWords)
{
    // Each row of 2 points takes 4 bytes, so from position 10 the rows fill 10–13 and 14–17,
    // reported together as bytes 10-17.
    const CliRun dry = run({"profile", "place", "Hall", "--table", "read", "--profile", "Meter",
                            "--slave", "3", "--position", "10", "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "Meter: 2 rows for the Read table, slave 3\nrows 1-2, bytes 10-17\n"
                       "dry run: nothing was written\n");
    EXPECT_FALSE(fs::exists(accessFile())) << "a new configuration has no access file yet";

    const CliRun placed = run({"profile", "place", "Hall", "--table", "read", "--profile", "Meter",
                               "--slave", "3", "--position", "10"});
    EXPECT_EQ(placed.code, 0) << placed.err;
    const CliRun exported = run({"export", "Hall", "--table", "read"});
    // The second placed row keeps address 6 and gets position 14, which is 10 plus 4.
    EXPECT_NE(exported.out.find("\"Y\",\"3\",\"Input Register\",\"6\",\"2\",\"2000\",\"3\",\"14\""),
              std::string::npos)
        << exported.out;

    const std::string afterFirst = readFile(accessFile());
    // The existing rows 1 and 2 fill 10–13 and 14–17. The new rows 3 and 4 would fill 12–15 and
    // 16–19. That gives the three overlapping pairs below, and the file must stay byte-for-byte
    // the same.
    const CliRun overlap = run({"profile", "place", "Hall", "--table", "read", "--profile", "Meter",
                                "--slave", "4", "--position", "12"});
    EXPECT_EQ(overlap.code, 1);
    EXPECT_EQ(overlap.out, "Meter: 2 rows for the Read table, slave 4\n"
                           "refused: Rows 1 and 3 both fill bytes 12\u201313\n"
                           "refused: Rows 2 and 3 both fill bytes 14\u201315\n"
                           "refused: Rows 2 and 4 both fill bytes 16\u201317\n"
                           "nothing was written\n");
    EXPECT_EQ(readFile(accessFile()), afterFirst);

    // The Write table refuses the profile's Input Register rows through the row checks, so the
    // exit code is 1, not 2.
    const CliRun write = run({"profile", "place", "Hall", "--table", "write", "--profile", "Meter",
                              "--slave", "4", "--position", "0"});
    EXPECT_EQ(write.code, 1);
    EXPECT_NE(write.out.find("refused: Error row 1!! [Modbus Write] Type must be Coil Status or "
                             "Holding Register"),
              std::string::npos)
        << write.out;
}

TEST_F(ProfileCommandTest, SaveWritesRulesAsAProfileThatListsShowsAndPlacesBack)
{
    ASSERT_EQ(run({"profile", "place", "Hall", "--table", "read", "--profile", "Meter", "--slave",
                   "3", "--position", "0"})
                  .code,
              0);
    // Row 2 of the table is the Current row at address 6, saved under a new name and model.
    const CliRun saved = run({"profile", "save", "Hall", "--table", "read", "--rows", "2", "--name",
                              "Current only", "--model", "One float"});
    EXPECT_EQ(saved.code, 0) << saved.err;
    // Saving an existing name again is refused with 1 unless --replace is given.
    EXPECT_EQ(
        run({"profile", "save", "Hall", "--table", "read", "--rows", "2", "--name", "Current only"})
            .code,
        1);
    EXPECT_EQ(run({"profile", "save", "Hall", "--table", "read", "--rows", "2", "--name",
                   "Current only", "--model", "One float", "--replace"})
                  .code,
              0);
    // A range that reaches past the table's 2 rules is a usage error, and err names the first
    // missing row.
    const CliRun noRow =
        run({"profile", "save", "Hall", "--table", "read", "--rows", "2-5", "--name", "X"});
    EXPECT_EQ(noRow.code, 2);
    EXPECT_NE(noRow.err.find("has 2 rules; there is no row 5"), std::string::npos) << noRow.err;

    const CliRun listed = run({"profile", "list"});
    // The in-process run is expected to list exactly the two profiles in the data folder, with no
    // shipped ones.
    EXPECT_EQ(listed.out, "Current only: 1 row, One float\nMeter: 2 rows, Two floats\n");
    const CliRun shown = run({"profile", "show", "Current only"});
    EXPECT_EQ(shown.code, 0);
    // 2 points make 4 bytes when the profile is placed.
    EXPECT_NE(
        shown.out.find("rows: 1, 4 bytes of the data area when placed\n"
                       "  1. Input Register, address 6, points 2, poll 2000 ms: Current [A]\n"),
        std::string::npos)
        << shown.out;

    const CliRun back = run({"profile", "place", "Hall", "--table", "read", "--profile",
                             "Current only", "--slave", "9", "--position", "8"});
    EXPECT_EQ(back.code, 0) << back.out;
    // The placed row keeps address 6 from the profile but takes the new slave 9 and position 8.
    EXPECT_NE(run({"export", "Hall", "--table", "read"})
                  .out.find("\"Y\",\"9\",\"Input Register\",\"6\",\"2\",\"2000\",\"3\",\"8\""),
              std::string::npos);
}

TEST_F(ProfileCommandTest, UsageAndInputThatCannotBeReadAreTrouble)
{
    // Missing subcommand, unknown action, missing name or position, a non-numeric position, an
    // unknown table, profile or configuration, row 0, and showing an unknown profile: each must
    // exit 2 with a message on err.
    const std::vector<std::vector<std::string>> troubles = {
        {"profile"},
        {"profile", "rename"},
        {"profile", "show"},
        {"profile", "place", "Hall", "--table", "read", "--profile", "Meter", "--slave", "3"},
        {"profile", "place", "Hall", "--table", "read", "--profile", "Meter", "--slave", "3",
         "--position", "x"},
        {"profile", "place", "Hall", "--table", "dmx", "--profile", "Meter", "--slave", "3",
         "--position", "0"},
        {"profile", "place", "Hall", "--table", "read", "--profile", "Nothing", "--slave", "3",
         "--position", "0"},
        {"profile", "place", "Nowhere", "--table", "read", "--profile", "Meter", "--slave", "3",
         "--position", "0"},
        {"profile", "save", "Hall", "--table", "read", "--rows", "0", "--name", "X"},
        {"profile", "show", "Nothing"},
    };
    for (const std::vector<std::string>& arguments : troubles) {
        const CliRun result = run(arguments);
        // The last argument labels the case that failed.
        EXPECT_EQ(result.code, 2) << arguments.back() << ": " << result.out;
        EXPECT_FALSE(result.err.empty());
    }
    // A numeric slave passes parsing and reaches the row checks, so it is refused with 1 rather
    // than 2.
    const CliRun badSlave = run({"profile", "place", "Hall", "--table", "read", "--profile",
                                 "Meter", "--slave", "300", "--position", "0"});
    EXPECT_EQ(badSlave.code, 1);
}

// The program run from the build tree offers the profiles that ship with it.
TEST_F(ProfileCommandTest, TheShippedProfilesAreListed)
{
    // The child inherits TELVAN_DATA_DIR from SetUp, so the temporary Meter profile is listed
    // alongside the shipped ones.
    FILE* pipe = popen((std::string(TELVAN_CLI) + " profile list").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    // fread returns 0 at end of output or on error, which ends the loop.
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, read);
    // pclose returns the child's wait status, so 0 means the program exited with 0.
    EXPECT_EQ(pclose(pipe), 0);
    // The first entry, up to its colon, must be the shipped energy meter.
    EXPECT_EQ(out.substr(0, out.find(':')), "Energy meter 3-phase (shipped)");
    for (const char* name : {"Meter: 2 rows", "Relay module 8 channels (shipped): 8 rows",
                             "Temperature controller (shipped): 6 rows"})
        EXPECT_NE(out.find(name), std::string::npos) << out;
}

} // namespace
} // namespace telvan
