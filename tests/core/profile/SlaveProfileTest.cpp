/*
 * Checks the round trip of a slave profile. slaveProfileDocument writes chosen rows of an access
 * table under a header holding a name and a model. readSlaveProfile parses such text back into a
 * SlaveProfile, and placeProfile puts its rows into fresh access tables for a new slave ID and
 * start byte. ProfileLibraryTest then checks the folder side, where saveProfile, listProfiles and
 * loadProfile keep user profiles beside shipped ones. ShippedProfilesTest loads every profile in
 * the source tree's data folder and places it into an empty table.
 */
#include "profile/SlaveProfile.h"
#include "profile/ProfileLibrary.h"
#include "profile/ProfilePlacement.h"

#include "TempDir.h"
#include "base/FileIo.h"
#include "files/ModbusAccessNames.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

constexpr AccessTableKind kRead = AccessTableKind::Read;
constexpr AccessTableKind kWrite = AccessTableKind::Write;

// Reads a cell by attribute name rather than column index, so the expectations hold whatever order
// accessColumns gives the columns.
std::string cell(const CellTable& table, AccessTableKind kind, int row, const char* attribute)
{
    return table.at(accessColumnOf(kind, attribute), row);
}

// Three rules of a Read table as a technician typed them, conversions included.
CellTable typedTable()
{
    // Rows are filled from 1, with rows[row - 1] giving the array entry; MaxError and Swap are the
    // same for all three rules.
    CellTable table = blankAccessTable(kRead);
    const char* rows[][9] = {
        // slave, type, address, NPoint, poll, position, bit, swapWord, mnemonic
        {"9", "Input Register", "30", "2", "1000", "40", "", "Y", "Voltage L1 [V]"},
        {"9", "Coil Status", "0", "4", "500", "44", "2", "N", "Relays 1-4"},
        {"9", "Holding Register", "100", "1", "2000", "46", "", "N", "=Setpoint \"high\""},
    };
    for (int row = 1; row <= 3; ++row) {
        const auto& r = rows[row - 1];
        const auto set = [&](const char* attribute, const char* text) {
            table.set(accessColumnOf(kRead, attribute), row, text);
        };
        set(access::kSlaveId, r[0]);
        set(access::kType, r[1]);
        set(access::kAddress, r[2]);
        set(access::kNPoint, r[3]);
        set(access::kPollTime, r[4]);
        set(access::kMaxError, "3");
        set(access::kPosition, r[5]);
        set(access::kBit, r[6]);
        set(access::kSwap, "N");
        set(access::kSwapWord, r[7]);
        set(access::kMnemonic, r[8]);
    }
    // Only the first rule gets an operation, so the column-by-column comparison in the first test
    // also shows the operation is carried over while the empty ones stay empty.
    table.set(accessColumnOf(kRead, access::kOperation), 1, ": 10");
    return table;
}

// Saved rows come back placed as they were, but for the slave and the places given anew; the
// header block names the profile and the model, a formula-like mnemonic survives the guard.
TEST(SlaveProfileTest, SavedRowsPlaceBackAsTheyWere)
{
    const CellTable table = typedTable();
    // The last argument lists the table rows to save, here all three. The name's newline and the
    // model's control byte are written out as spaces, as the expected header shows.
    const std::string document =
        slaveProfileDocument("Meter\nX", "Model\x1b[2J A", table, kRead, {1, 2, 3});
    EXPECT_TRUE(document.starts_with("# Telvan_DMX slave profile\r\n# Name: Meter X\r\n"
                                     "# Model: Model [2J A\r\n"))
        << document;
    const SlaveProfile profile = readSlaveProfile(document, kRead);
    EXPECT_EQ(profile.name, "Meter X");
    EXPECT_EQ(profile.model, "Model [2J A");
    ASSERT_TRUE(profile.rows.usable());
    ASSERT_EQ(profile.rows.rows.size(), 3u);

    // Placed for slave "4" from byte 40 into empty tables, so the saved positions and bits are not
    // reused.
    const ProfilePlacement placement = placeProfile(blankAccessTables(), kRead, profile, "4", 40);
    ASSERT_TRUE(placement.placed()) << describeAll(placement.refusals, builtInTexts());
    const std::span<const TableColumn> columns = accessColumns(kRead);
    // Every column from index 1 on must match the typed table, except slave ID, position and bit,
    // which placement sets anew.
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column < static_cast<int>(columns.size()); ++column) {
            const std::string attribute = columns[static_cast<std::size_t>(column)].attribute;
            if (attribute == access::kSlaveId || attribute == access::kPosition ||
                attribute == access::kBit)
                continue;
            EXPECT_EQ(placement.tables.read.at(column, row), table.at(column, row))
                << "row " << row << ", " << attribute;
        }
    EXPECT_EQ(cell(placement.tables.read, kRead, 1, access::kSlaveId), "4");
    // Packed anew from byte 40: the coils from bit 0 of byte 44, not from their old bit 2.
    EXPECT_EQ(cell(placement.tables.read, kRead, 2, access::kPosition), "44");
    EXPECT_EQ(cell(placement.tables.read, kRead, 2, access::kBit), "0");
    // Row 3 follows at 45 because the four coils fit in bits 0 to 3 of byte 44, so its old byte 46
    // is not kept.
    EXPECT_EQ(cell(placement.tables.read, kRead, 3, access::kPosition), "45");
}

// What a hand-made or hostile profile holds: a slave ID and positions (ignored), the other
// table's columns (ignored), a BOM, Windows-1252 header text, a stray quote (the file refused,
// with the line counted from the file's first), a character a project file cannot hold.
TEST(SlaveProfileTest, AHandMadeProfileIsReadByTheImportsReader)
{
    const SlaveProfile handMade = readSlaveProfile(
        "\xEF\xBB\xBF# Name: Pump\r\n# Model: Pumpe f\xFCr Halle\r\n"
        "Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,OnChange,Mnemonic\r\n"
        "12,Coil Status,3,1,100,3,900,5,Y,Run\r\n",
        kRead);
    EXPECT_EQ(handMade.name, "Pump");
    EXPECT_EQ(handMade.model, "Pumpe f\u00fcr Halle");
    ASSERT_EQ(handMade.rows.rows.size(), 1u);
    EXPECT_EQ(handMade.rows.lines, std::vector<int>{4});
    EXPECT_EQ(handMade.rows.unknownColumns, std::vector<std::string>{"OnChange"});
    // The file's slave ID 12, position 900 and bit 5 give way to slave "2" from byte 0, bit 0.
    const ProfilePlacement placement = placeProfile(blankAccessTables(), kRead, handMade, "2", 0);
    ASSERT_TRUE(placement.placed());
    EXPECT_EQ(cell(placement.tables.read, kRead, 1, access::kSlaveId), "2");
    EXPECT_EQ(cell(placement.tables.read, kRead, 1, access::kPosition), "0");
    EXPECT_EQ(cell(placement.tables.read, kRead, 1, access::kBit), "0");

    // A file with no Slave_ID column is still usable, since placement supplies the slave anyway.
    const SlaveProfile noSlaveColumn =
        readSlaveProfile("Type,Address,NPoint\nHolding Register,0,1\n", kWrite);
    EXPECT_TRUE(noSlaveColumn.rows.usable());
    EXPECT_EQ(noSlaveColumn.rows.rows.size(), 1u);

    // The quote opened before Coil is never closed, so the whole file fails, not just that row.
    const SlaveProfile strayQuote = readSlaveProfile("# a\n# b\nType,Address\n\"Coil,0\n", kRead);
    ASSERT_TRUE(strayQuote.rows.failure);

    const SlaveProfile unsafe =
        readSlaveProfile("# c\nType,Address,Mnemonic\nCoil Status,0,bell\x07\n", kRead);
    ASSERT_EQ(unsafe.rows.refused.size(), 1u);
    EXPECT_EQ(unsafe.rows.refused[0].line, 3);
}

class ProfileLibraryTest : public ::testing::Test
{
protected:
    ProfileLibraryTest()
    {
        // Both folders exist before each test. The shipped one holds one profile and a .txt file
        // that listings must skip.
        fs::create_directories(folders.user);
        fs::create_directories(folders.shipped);
        writeFile(folders.shipped / "Meter.csv",
                  "# Name: Meter\nType,Address,NPoint\nInput Register,0,2\n");
        writeFile(folders.shipped / "notes.txt", "not a profile");
    }
    TempDir dir;
    // User profiles go to PROFILES and shipped ones are read from SHIPPED_PROFILES, both inside a
    // fresh temporary folder.
    ProfileFolders folders{dir / "PROFILES", dir / "SHIPPED_PROFILES"};
};

TEST_F(ProfileLibraryTest, SavedProfilesAreListedBesideTheShippedOnesAndNeverReplaceThem)
{
    // Only row 2 of the typed table is saved, which is why loading it back gives one row.
    const std::string document = slaveProfileDocument("Pump 10", "", typedTable(), kRead, {2});
    // saveProfile returns an empty optional on success; the last argument allows replacing an
    // existing user profile.
    EXPECT_FALSE(saveProfile(folders, "Pump 10", document, false));
    EXPECT_FALSE(saveProfile(folders, "Pump 9", document, false));
    // A user file named like a shipped profile must neither show up in the list nor hide the
    // shipped one.
    writeFile(folders.user / "Meter.csv", "# a user's file of a shipped name\n");

    std::vector<std::string> names;
    for (const ProfileEntry& entry : listProfiles(folders))
        names.push_back(entry.name + (entry.shipped ? " (shipped)" : ""));
    // The expected order puts Pump 9 before Pump 10, which a plain character comparison would
    // reverse.
    EXPECT_EQ(names, (std::vector<std::string>{"Meter (shipped)", "Pump 9", "Pump 10"}));

    // Even with replacing allowed, a shipped name is refused.
    EXPECT_EQ(saveProfile(folders, "Meter", document, true)->message, Msg::ProfileNameShipped);
    EXPECT_EQ(saveProfile(folders, "Pump 9", document, false)->message, Msg::ProfileExists);
    // Replacing an existing user profile succeeds when allowed and overwrites the file's bytes.
    EXPECT_FALSE(saveProfile(folders, "Pump 9", "# replaced\n", true));
    EXPECT_EQ(test::readFile(folders.user / "Pump 9.csv"), "# replaced\n");
    for (const char* name : {"", " Pump", "a/b", "..", "tab\there"})
        EXPECT_EQ(saveProfile(folders, name, document, false)->message, Msg::ProfileNameInvalid)
            << name;

    // A profile saved from the Read table loads for the Write table too and keeps its one row.
    const ProfileLoad pump = loadProfile(folders, "Pump 10", kWrite);
    ASSERT_FALSE(pump.failure);
    EXPECT_EQ(pump.profile.rows.rows.size(), 1u);
    EXPECT_EQ(loadProfile(folders, "Nothing", kRead).failure->message, Msg::ProfileNotFound);
    // One byte over kMaxProfileBytes is enough to be refused.
    writeFile(folders.user / "Huge.csv", std::string(kMaxProfileBytes + 1, 'x'));
    EXPECT_EQ(loadProfile(folders, "Huge", kRead).failure->message, Msg::ProfileTooLarge);
}

// The profiles that come with the program are each placed whole into an empty table, and the
// relay module into the Write table as well.
TEST(ShippedProfilesTest, EachOneIsPlacedIntoAnEmptyTableWithoutARefusal)
{
    // There is no user folder here; the shipped folder is the one in the source tree, where
    // exactly three profiles are expected.
    const ProfileFolders shipped{{}, fs::path(TELVAN_SOURCE_DIR) / "data" / "PROFILES"};
    const std::vector<ProfileEntry> entries = listProfiles(shipped);
    ASSERT_EQ(entries.size(), 3u);
    for (const ProfileEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const ProfileLoad load = loadProfile(shipped, entry.name, kRead);
        ASSERT_FALSE(load.failure);
        EXPECT_EQ(load.profile.name, entry.name);
        EXPECT_FALSE(load.profile.model.empty());
        EXPECT_TRUE(load.profile.rows.usable());
        // Each shipped profile must fit an empty Read table for slave 1 from byte 0 with no
        // refusal.
        const ProfilePlacement placement =
            placeProfile(blankAccessTables(), kRead, load.profile, "1", 0);
        EXPECT_TRUE(placement.placed()) << describeAll(placement.refusals, builtInTexts());
    }
    const ProfileLoad relays = loadProfile(shipped, "Relay module 8 channels", kWrite);
    ASSERT_FALSE(relays.failure);
    EXPECT_TRUE(placeProfile(blankAccessTables(), kWrite, relays.profile, "1", 0).placed());
}

} // namespace
} // namespace telvan
