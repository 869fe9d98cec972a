/*
 * Checks how overlapProblems and ruleSpans turn the rows of an access table into spans of the data
 * area and report rows that meet. Each test fills a blank CellTable through `rule`, then reads the
 * problems or spans back. Each overlapping pair gives one problem, placed on its lower row, with
 * the higher row as otherRow. In read tables that problem is an OverlapFills warning, and in write
 * tables it is OverlapTakes information. Spans are cut where the area ends, and rows whose NPoint
 * cannot be read give no span.
 */
#include "analysis/DataArea.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

// One enabled rule in `row`: type, NPoint, Position and Start Bit; the rest valid.
void rule(CellTable& table, AccessTableKind kind, int row, const char* type, const char* points,
          const char* position, const char* startBit = "")
{
    // Each attribute is mapped to its column for the given table kind before the text goes into
    // `row`, so one helper fills both read and write tables.
    const auto set = [&](const char* attribute, const char* text) {
        table.set(accessColumnOf(kind, attribute), row, text);
    };
    set(access::kEnable, "Y");
    set(access::kSlaveId, "1");
    set(access::kType, type);
    set(access::kAddress, "0");
    set(access::kNPoint, points);
    set(access::kPollTime, "1000");
    set(access::kMaxError, "0");
    set(access::kPosition, position);
    set(access::kBit, startBit);
}

// One table of rules and the overlaps it must produce; `name` becomes the suffix of the generated
// test.
struct OverlapCase
{
    const char* name;
    std::vector<std::vector<const char*>> rules; // type, NPoint, Position, Start Bit
    // The expected (row, otherRow) pairs, lower row first, in the order overlapProblems returns
    // them. The comparison is ordered, so each case also fixes the order of the warnings.
    std::vector<std::pair<int, int>> rowAndOther;
};

class OverlapTest : public ::testing::TestWithParam<OverlapCase>
{};

TEST_P(OverlapTest, EachOverlapIsOneWarningOnItsLowerRow)
{
    CellTable table = blankAccessTable(AccessTableKind::Read);
    // Rules go into rows 1, 2, 3… in list order, so the rows in rowAndOther are list positions
    // counted from 1.
    int row = 1;
    for (const auto& cells : GetParam().rules)
        rule(table, AccessTableKind::Read, row++, cells[0], cells[1], cells[2], cells[3]);
    std::vector<std::pair<int, int>> found;
    for (const Problem& problem : overlapProblems(table, AccessTableKind::Read)) {
        EXPECT_EQ(problem.severity, Severity::Warning);
        EXPECT_EQ(problem.message, Msg::OverlapFills);
        found.emplace_back(problem.row, problem.otherRow);
    }
    EXPECT_EQ(found, GetParam().rowAndOther);
}

// A register point takes two bytes, so in TwoRegisterRows row 1 fills bytes 0–3 and row 2 fills
// bytes 2–3. A bit row starts at Position × 8 + Start Bit. Coils at 10 with bit 3 take bits 83–86
// and meet bit 83 of the row at bit 0, while coils at bit 4 start at bit 84 and meet nothing. A
// coil at 1 with bit 7 is bit 15, the last bit of register 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(
        OverlapCase{"TwoRegisterRows",
                    {{"Holding Register", "2", "0", ""}, {"Input Register", "1", "2", ""}},
                    {{1, 2}}},
        OverlapCase{"RegisterRowsSideBySide",
                    {{"Holding Register", "2", "0", ""}, {"Holding Register", "1", "4", ""}},
                    {}},
        OverlapCase{"BitRowsSharingAByteNotABit",
                    {{"Coil Status", "4", "10", "0"}, {"Input Status", "4", "10", "4"}},
                    {}},
        OverlapCase{"BitRowsSharingABit",
                    {{"Coil Status", "4", "10", "0"}, {"Coil Status", "4", "10", "3"}},
                    {{1, 2}}},
        OverlapCase{"BitRowOnTheLastBitOfARegister",
                    {{"Holding Register", "1", "0", ""}, {"Coil Status", "1", "1", "7"}},
                    {{1, 2}}},
        OverlapCase{"BitRowJustAfterARegister",
                    {{"Holding Register", "1", "0", ""}, {"Coil Status", "1", "2", "0"}},
                    {}},
        // A row claims the bytes its Position and NPoint name and no more: none below 1 point.
        OverlapCase{"NPointBelowOneClaimsNothing",
                    {{"Holding Register", "-5", "875", ""},
                     {"Holding Register", "1", "900", ""},
                     {"Holding Register", "0", "1000", ""}},
                    {}},
        OverlapCase{"ThreeRowsOnOneByte",
                    {{"Holding Register", "1", "0", ""},
                     {"Coil Status", "1", "1", "0"},
                     {"Holding Register", "2", "0", ""}},
                    {{1, 2}, {1, 3}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataAreaTest, TheProblemNamesTheBytesOfItsRow)
{
    CellTable table = blankAccessTable(AccessTableKind::Read);
    // Row 7 spans bytes 40–43 and row 12 spans bytes 42–43. The one problem sits on row 7, names
    // row 12 and gives the shared bytes as its value.
    rule(table, AccessTableKind::Read, 7, "Holding Register", "2", "40");
    rule(table, AccessTableKind::Read, 12, "Holding Register", "1", "42");
    // The rows around them are rules that are off.
    for (int row : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) {
        // Only Slave Id and Enable are set, so these rows name no type or Position, and the single
        // expected problem shows they add none.
        table.set(accessColumnOf(AccessTableKind::Read, access::kSlaveId), row, "1");
        table.set(accessColumnOf(AccessTableKind::Read, access::kEnable), row, "N");
    }
    const std::vector<Problem> problems = overlapProblems(table, AccessTableKind::Read);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], (Problem{.message = Msg::OverlapFills,
                                    .severity = Severity::Warning,
                                    .section = "Modbus_Read",
                                    .row = 7,
                                    .attribute = "Position",
                                    .value = "42\u201343",
                                    .otherRow = 12}));
    // With no file set, describe starts with the message itself; once `file` is set, the file and
    // section lead the sentence.
    LangStrings strings;
    LoadDefaultTexts(strings);
    EXPECT_EQ(describe(problems[0], strings), "Rows 7 and 12 both fill bytes 42\u201343");
    Problem inFile = problems[0];
    inFile.file = "ModbusM_SetAccess.xml";
    EXPECT_EQ(describe(inFile, strings),
              "ModbusM_SetAccess.xml, Modbus_Read: Rows 7 and 12 both fill bytes 42\u201343");
}

// The bytes a row claims come from its Position, NPoint and Start Bit whatever its other cells
// hold: a row whose address is still wrong overlaps as it will once the address is mended.
TEST(DataAreaTest, ARowWithABadAddressStillClaimsItsBytes)
{
    CellTable table = blankAccessTable(AccessTableKind::Read);
    // Row 1 spans bytes 40–43 and row 2 spans bytes 42–45, so the value is the 42–43 they share,
    // despite the bad Address and Slave Id.
    rule(table, AccessTableKind::Read, 1, "Holding Register", "2", "40");
    rule(table, AccessTableKind::Read, 2, "Holding Register", "2", "42");
    table.set(accessColumnOf(AccessTableKind::Read, access::kAddress), 1, "forty");
    table.set(accessColumnOf(AccessTableKind::Read, access::kSlaveId), 2, "1x");
    const std::vector<Problem> problems = overlapProblems(table, AccessTableKind::Read);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].value, "42\u201343");
}

TEST(DataAreaTest, WriteRulesTakingTheSameBytesAreInformationOnly)
{
    CellTable table = blankAccessTable(AccessTableKind::Write);
    rule(table, AccessTableKind::Write, 1, "Holding Register", "1", "0");
    rule(table, AccessTableKind::Write, 2, "Holding Register", "1", "0");
    // Two write rules on the same bytes give one Information problem with the OverlapTakes
    // message, not the Warning a read table gets.
    const std::vector<Problem> problems = overlapProblems(table, AccessTableKind::Write);
    ASSERT_EQ(problems.size(), 1u);
    for (const Problem& problem : problems) {
        EXPECT_EQ(problem.severity, Severity::Information);
        EXPECT_EQ(problem.message, Msg::OverlapTakes);
    }
}

TEST(DataAreaTest, SpansAreCutAtTheEndOfTheAreaAndSkipUnreadableRows)
{
    CellTable table = blankAccessTable(AccessTableKind::Read);
    // Ten registers at Position 1495 need 160 bits starting at bit 11960, but only 40 fit. The
    // expected figures put the end of the area at bit 12000 (byte 1500), and the other 120 bits go
    // into overflowBits.
    rule(table, AccessTableKind::Read, 1, "Holding Register", "10", "1495");
    // An NPoint of "x" is no number, so row 2 yields no span at all.
    rule(table, AccessTableKind::Read, 2, "Holding Register", "x", "0");
    // Start Bit 6 at Position 5 gives firstBit 5 × 8 + 6 = 46 for the three coils, all inside the
    // area.
    rule(table, AccessTableKind::Read, 3, "Coil Status", "3", "5", "6");
    EXPECT_EQ(
        ruleSpans(table, AccessTableKind::Read),
        (std::vector<RuleSpan>{
            {.row = 1, .bits = false, .firstBit = 1495 * 8, .bitCount = 40, .overflowBits = 120},
            {.row = 3, .bits = true, .firstBit = 46, .bitCount = 3}}));
}

} // namespace
} // namespace telvan
