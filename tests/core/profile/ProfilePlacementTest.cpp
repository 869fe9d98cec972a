/*
 * Tests placing a slave profile's rows into the Read or Write access table and the two proposals
 * that go with it. profileOf turns short row texts into a profile through readSlaveProfile,
 * tablesWith fills a blank table with existing rules, and cell reads a placed value back.
 * Placement appends the rows after the table's rules and packs them from a chosen first byte. It
 * is refused for overlaps, unwritable types, a bad slave id, bytes past the area, too few free
 * rows or an empty profile. firstFreeByte proposes where a whole profile fits, and
 * firstUnusedSlaveId the lowest id no rule uses.
 */
#include "profile/ProfilePlacement.h"

#include "files/ModbusAccessNames.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

constexpr AccessTableKind kRead = AccessTableKind::Read;
constexpr AccessTableKind kWrite = AccessTableKind::Write;

// A profile of the given rows, each "Type;Address;NPoint;Mnemonic".
SlaveProfile profileOf(const std::vector<std::string>& rows, AccessTableKind kind = kRead)
{
    // PollTime 500 and MaxError 3 go before the last field: "Holding Register;0;2;Power" becomes
    // "Holding Register;0;2;500;3;Power".
    std::string text = "# Telvan_DMX slave profile\n# Name: Test\n# Model: Test model\n"
                       "Type;Address;NPoint;PollTime;MaxError;Mnemonic\n";
    for (const std::string& row : rows)
        text += row.substr(0, row.rfind(';')) + ";500;3" + row.substr(row.rfind(';')) + "\n";
    return readSlaveProfile(text, kind);
}

std::string cell(const CellTable& table, AccessTableKind kind, int row, const char* attribute)
{
    return table.at(accessColumnOf(kind, attribute), row);
}

// Rules already in the table: (slave, type, NPoint, Position, Bit).
AccessTables tablesWith(AccessTableKind kind, const std::vector<std::array<std::string, 5>>& rules)
{
    // Rules fill rows from 1, each with address 0, poll time 1000 and max error 3. Enable is left
    // as the blank table has it.
    AccessTables tables = blankAccessTables();
    CellTable& table = tables.table(kind);
    int row = 0;
    for (const auto& [slave, type, points, position, bit] : rules) {
        ++row;
        table.set(accessColumnOf(kind, access::kSlaveId), row, slave);
        table.set(accessColumnOf(kind, access::kType), row, type);
        table.set(accessColumnOf(kind, access::kAddress), row, "0");
        table.set(accessColumnOf(kind, access::kNPoint), row, points);
        table.set(accessColumnOf(kind, access::kPollTime), row, "1000");
        table.set(accessColumnOf(kind, access::kMaxError), row, "3");
        table.set(accessColumnOf(kind, access::kPosition), row, position);
        table.set(accessColumnOf(kind, access::kBit), row, bit);
    }
    return tables;
}

// Registers from whole bytes, two a register; bits one after another, a register after bits
// from the next whole byte: as the size check counts the bytes a rule takes.
TEST(ProfilePlacementTest, RowsArePackedFromTheFirstByteAsTheSizeCheckCountsThem)
{
    const SlaveProfile profile =
        profileOf({"Holding Register;0;2;Power", "Input Register;10;1;Temperature",
                   "Coil Status;0;3;Relays 1-3", "Input Status;0;6;Inputs 1-6",
                   "Holding Register;20;1;Setpoint"});
    // From byte 10: two registers take 10–13 and one takes 14–15. Three coils take bits 0–2 of
    // byte 16, and six inputs continue from bit 3 into byte 17. The last register starts at the
    // next whole byte, 18–19.
    const ProfilePlacement placement = placeProfile(blankAccessTables(), kRead, profile, "7", 10);
    ASSERT_TRUE(placement.placed()) << describeAll(placement.refusals, builtInTexts());
    const std::pair<std::string, std::string> expected[] = {
        {"10", ""}, {"14", ""}, {"16", "0"}, {"16", "3"}, {"18", ""}};
    const CellTable& table = placement.tables.read;
    for (int row = 1; row <= 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(table, kRead, row, access::kSlaveId), "7");
        EXPECT_EQ(cell(table, kRead, row, access::kPosition), expected[row - 1].first);
        EXPECT_EQ(cell(table, kRead, row, access::kBit), expected[row - 1].second);
    }
    EXPECT_EQ(cell(table, kRead, 3, access::kMnemonic), "Relays 1-3");
    // Placement enables each row it writes.
    EXPECT_EQ(cell(table, kRead, 1, access::kEnable), "Y");
    // The four registers take 8 bytes and the nine bits round up to two bytes, 80 bits in all:
    // exactly bytes 10 to 19.
    EXPECT_EQ(packedBits(profile, kRead), 8 * 8 + 16);
    EXPECT_EQ(
        std::tuple(placement.firstRow, placement.lastRow, placement.firstByte, placement.lastByte),
        std::tuple(1, 5, 10, 19));
}

TEST(ProfilePlacementTest, RowsGoAfterTheRulesAndAnOverlapIsRefusedNamingTheOtherRule)
{
    const AccessTables tables = tablesWith(
        kRead, {{"1", "Holding Register", "2", "0", "0"}, {"2", "Coil Status", "8", "4", "0"}});
    const SlaveProfile profile =
        profileOf({"Input Register;0;2;Voltage", "Input Register;2;2;Current"});

    // The two existing rules hold rows 1–2, so the profile starts at row 3. Its first row takes
    // bytes 5–8, which puts row 4 at byte 9.
    const ProfilePlacement after = placeProfile(tables, kRead, profile, "3", 5);
    ASSERT_TRUE(after.placed()) << describeAll(after.refusals, builtInTexts());
    EXPECT_EQ(after.firstRow, 3);
    EXPECT_EQ(cell(after.tables.read, kRead, 4, access::kPosition), "9");
    EXPECT_EQ(cell(after.tables.read, kRead, 1, access::kSlaveId), "1"); // the rules stay

    // From byte 2 the profile's first row takes bytes 2-5: rule 1 fills 2-3, rule 2 fills 4.
    const ProfilePlacement over = placeProfile(tables, kRead, profile, "3", 2);
    ASSERT_EQ(over.refusals.size(), 2u);
    EXPECT_EQ(over.refusals[0].row, 1);
    EXPECT_EQ(over.refusals[0].otherRow, 3);
    EXPECT_EQ(over.refusals[1].row, 2);
    EXPECT_EQ(over.refusals[1].otherRow, 3);
    EXPECT_EQ(describe(over.refusals[0], builtInTexts()), "Rows 1 and 3 both fill bytes 2\u20133")
        << "the overlap is named";
}

TEST(ProfilePlacementTest, TheWriteTableTakesOnlyWritableTypesAndAnOverlapIsRefusedThereToo)
{
    const SlaveProfile profile =
        profileOf({"Holding Register;100;1;Setpoint", "Input Register;0;1;Process value",
                   "Coil Status;0;1;Run"},
                  kWrite);
    // An Input Register is not writable, so row 2 is refused on Type and nothing is placed.
    const ProfilePlacement placement = placeProfile(blankAccessTables(), kWrite, profile, "5", 0);
    ASSERT_EQ(placement.refusals.size(), 1u);
    EXPECT_EQ(placement.refusals[0].row, 2);
    EXPECT_EQ(placement.refusals[0].attribute, access::kType);
    EXPECT_EQ(describe(placement.refusals[0], builtInTexts()),
              "Error row 2!! [Modbus Write] Type must be Coil Status or Holding Register");

    const SlaveProfile writable =
        profileOf({"Holding Register;100;1;Setpoint", "Coil Status;0;1;Run"}, kWrite);
    // The existing register fills bytes 2–3. From byte 0 the profile's register takes 0–1 and its
    // coil byte 2, a collision; from byte 4 it fits.
    const AccessTables taken = tablesWith(kWrite, {{"1", "Holding Register", "1", "2", "0"}});
    EXPECT_FALSE(placeProfile(taken, kWrite, writable, "5", 0).placed());
    EXPECT_TRUE(placeProfile(taken, kWrite, writable, "5", 4).placed());
}

TEST(ProfilePlacementTest, RefusedForABadSlaveAPlacePastTheAreaNoRoomOrNoRows)
{
    const SlaveProfile profile = profileOf({"Holding Register;0;2;Power"});
    // 248 is refused on Slave_ID; the last test shows 247 as the highest id proposed.
    const ProfilePlacement badSlave = placeProfile(blankAccessTables(), kRead, profile, "248", 0);
    ASSERT_EQ(badSlave.refusals.size(), 1u);
    EXPECT_EQ(badSlave.refusals[0].attribute, access::kSlaveId);

    // Two registers from 1498 need bytes 1498–1501. The 743-register case below shows the area
    // ends at byte 1499.
    const ProfilePlacement pastEnd = placeProfile(blankAccessTables(), kRead, profile, "1", 1498);
    ASSERT_EQ(pastEnd.refusals.size(), 1u);
    EXPECT_EQ(pastEnd.refusals[0].message, Msg::AccessReadTooManyBytes);

    // 511 one-bit coil rules fill bits of bytes 0–63 and leave one free row, against the two the
    // profile needs.
    std::vector<std::array<std::string, 5>> full;
    for (int row = 0; row < 511; ++row)
        full.push_back({"1", "Coil Status", "1", std::to_string(row / 8), std::to_string(row % 8)});
    const SlaveProfile twoRows = profileOf({"Holding Register;0;1;A", "Holding Register;1;1;B"});
    const ProfilePlacement noRoom = placeProfile(tablesWith(kRead, full), kRead, twoRows, "1", 100);
    ASSERT_EQ(noRoom.refusals.size(), 1u);
    EXPECT_EQ(describe(noRoom.refusals[0], builtInTexts()),
              "The table has too few free rows for the profile (free / needed): 1 / 2");

    // A profile with no rows is refused with ProfileNoRows.
    EXPECT_EQ(
        placeProfile(blankAccessTables(), kRead, profileOf({}), "1", 0).refusals.at(0).message,
        Msg::ProfileNoRows);
}

// The first byte from which the whole profile fits between the rules, bits of a shared byte
// counting as taken.
TEST(ProfilePlacementTest, TheFirstFreeRunThatFitsIsProposed)
{
    // The rules take bytes 0–3, bits 3–4 of byte 6, and 12–13, leaving free runs at 4–5, 7–11 and
    // from 14 on.
    const AccessTables tables = tablesWith(kRead, {{"1", "Holding Register", "2", "0", "0"},
                                                   {"1", "Coil Status", "2", "6", "3"},
                                                   {"1", "Holding Register", "1", "12", "0"}});
    const struct
    {
        std::vector<std::string> rows;
        std::optional<int> first;
    } cases[] = {
        {{"Holding Register;0;1;two bytes"}, 4},  // bytes 4-5 are free
        {{"Holding Register;0;2;four bytes"}, 7}, // 7-10
        {{"Holding Register;0;3;six bytes"}, 14}, // 7-11 is one short
        {{"Coil Status;0;8;one byte"}, 4},
        {{"Holding Register;0;743;1486 bytes"}, 14},
        {{"Holding Register;0;744;1488 bytes"}, std::nullopt},
    };
    for (const auto& [rows, first] : cases) {
        SCOPED_TRACE(rows.front());
        EXPECT_EQ(firstFreeByte(tables.read, kRead, profileOf(rows)), first);
    }
}

TEST(ProfilePlacementTest, TheLowestSlaveIdNoRuleNamesIsProposed)
{
    // A blank table proposes 1. Below, " 2" still counts as slave 2 and "x" names none, so 3 is
    // the lowest free id; with 1 to 247 all named, there is none.
    EXPECT_EQ(firstUnusedSlaveId(blankAccessTable(kRead), kRead), 1);
    const AccessTables tables = tablesWith(kWrite, {{"1", "Coil Status", "1", "0", "0"},
                                                    {" 2", "Coil Status", "1", "0", "1"},
                                                    {"x", "Coil Status", "1", "0", "2"},
                                                    {"4", "Coil Status", "1", "0", "3"}});
    EXPECT_EQ(firstUnusedSlaveId(tables.write, kWrite), 3);
    std::vector<std::array<std::string, 5>> every;
    for (int slave = 1; slave <= 247; ++slave)
        every.push_back({std::to_string(slave), "Coil Status", "1", "0", "0"});
    EXPECT_EQ(firstUnusedSlaveId(tablesWith(kRead, every).read, kRead), std::nullopt);
}

} // namespace
} // namespace telvan
