/*
 * Tests the grid row commands on a MemoryGrid, IP address splitting and composing, and finding
 * text in a cell table. The fixture fills rows 1 to 5 of a six-row grid with cells that name their
 * own row and column, so every shift of a row can be read straight off its cells. The paste tests
 * script the answers given to message boxes and then read back the boxes that were shown.
 */
#include "editors/UComon.h"
#include "editors/MemoryGrid.h"

#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::ScriptedMessageBoxes;
using test::ShownBox;
using K = EditorKind;

// Five columns: row number, check box, text, a hidden text column, text; rows 0 to 5.
class GridCommandsTest : public ::testing::Test
{
protected:
    GridCommandsTest()
        : grid({K::edNormal, K::edDataCheckBox, K::edNormal, K::edNormal, K::edNormal}, 6)
    {
        // Column 3 is hidden but still holds data, so the row commands are checked to move and
        // copy it along with the shown columns.
        grid.setHidden(3, true);
        for (int row = 1; row < 6; ++row) {
            // Column 0 holds the row number, which the row commands leave in place while the other
            // cells move: after a delete, row 1 still reads 1 but holds row 2's cells.
            grid.setCell(0, row, std::to_string(row));
            for (int column = 1; column < 5; ++column)
                grid.setCell(column, row, "r" + std::to_string(row) + "c" + std::to_string(column));
        }
        LoadDefaultTexts(strings);
    }
    std::vector<std::string> row(int r) const
    {
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column)
            cells.push_back(grid.cell(column, r));
        return cells;
    }
    // A row's cells as the constructor fills them; filled(1), for example, is 1, r1c1, r1c2, r1c3,
    // r1c4.
    static std::vector<std::string> filled(int number)
    {
        const std::string r = "r" + std::to_string(number);
        return {std::to_string(number), r + "c1", r + "c2", r + "c3", r + "c4"};
    }
    PasteContext paste() { return {strings, boxes, clipboard}; }

    MemoryGrid grid;
    LangStrings strings;
    ScriptedMessageBoxes boxes;
    std::vector<std::string> clipboard;
};

TEST_F(GridCommandsTest, DeleteMovesRowsUpWithTheirHiddenColumnsAndBlanksTheLast)
{
    // Deleting row 1 pulls rows 2 to 5 up one place, the hidden column too, and blanks row 5. Each
    // row number stays in column 0. Deleting the last row only blanks it.
    Grid_Delete_Row(grid, 1);
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "r2c1", "r2c2", "r2c3", "r2c4"}));
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r5c1", "r5c2", "r5c3", "r5c4"}));
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "", "", "", ""}));
    Grid_Delete_Row(grid, 5);
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r5c1", "r5c2", "r5c3", "r5c4"}));
}

TEST_F(GridCommandsTest, InsertPushesRowsDownAndDropsTheLast)
{
    // The flag puts Y in the new row's check box, and false leaves it blank, as row 5 shows.
    // Inserting at row 5 drops the old row 5, which held r4 after the first insert.
    Grid_Insert_Row(grid, 1, true);
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "Y", "", "", ""}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"2", "r1c1", "r1c2", "r1c3", "r1c4"}));
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "r4c1", "r4c2", "r4c3", "r4c4"}));
    Grid_Insert_Row(grid, 5, false);
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "", "", "", ""}));
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r3c1", "r3c2", "r3c3", "r3c4"}));
}

TEST_F(GridCommandsTest, CopyAndPasteCarryTheHiddenColumn)
{
    // The clipboard holds columns 1 to 4, hidden column 3 included, but not the row number.
    Grid_Copy_Row(grid, 2, clipboard);
    EXPECT_EQ(clipboard, (std::vector<std::string>{"r2c1", "r2c2", "r2c3", "r2c4"}));
    Grid_Insert_Row(grid, 4, true); // a fresh row: only its check box holds "Y"
    Grid_Paste_Row(grid, 4, true, paste());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r2c1", "r2c2", "r2c3", "r2c4"}));
    // One scripted answer, yes, for the single question that row 1 raises because it is in use.
    boxes.answers = {true};
    Grid_Paste_Row(grid, 1, true, paste()); // the clipboard keeps its content
    EXPECT_EQ(boxes.shown.size(), 1u);      // row 1 is in use: asked
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "r2c1", "r2c2", "r2c3", "r2c4"}));
}

TEST_F(GridCommandsTest, PasteRefusalsAndTheQuestion)
{
    // With the flag false and an empty clipboard, the first error appears. A clipboard of two
    // cells rather than four gives text 901 instead. Neither paste changes row 1.
    Grid_Paste_Row(grid, 1, false, paste());
    clipboard = {"a", "b"};
    Grid_Paste_Row(grid, 1, true, paste());
    EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{
                               {ShownBox::Kind::Error, "Error!!! Copy a valid row before Paste it"},
                               {ShownBox::Kind::Error, strings[901]}}));
    EXPECT_EQ(row(1), filled(1));

    clipboard = {"N", "x", "y", "z"};
    boxes.shown.clear();
    // The first question is answered no, so row 1 stays as it was. The second is answered yes, so
    // the row takes the clipboard. The same question is shown both times.
    boxes.answers = {false, true};
    Grid_Paste_Row(grid, 1, true, paste());
    EXPECT_EQ(row(1), filled(1));
    Grid_Paste_Row(grid, 1, true, paste());
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "N", "x", "y", "z"}));
    EXPECT_EQ(boxes.shown, (std::vector<ShownBox>(
                               2, {ShownBox::Kind::Question,
                                   "Row Already used. Do you want to overwrite the values?"})));

    // Blanks and control characters do not make a row in use; check boxes never do.
    grid.setCell(1, 2, "Y");
    grid.setCell(2, 2, " \t");
    grid.setCell(3, 2, "");
    grid.setCell(4, 2, "\x01");
    boxes.shown.clear();
    // Row 2 counts as empty, so the paste writes without asking; column 2 of row 2 becomes x, the
    // clipboard's second cell.
    Grid_Paste_Row(grid, 2, true, paste());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(grid.cell(2, 2), "x");
}

TEST_F(GridCommandsTest, EnterJumpMovesAlongDisplayedColumnsAndWraps)
{
    // Grid_Enter_Jump acts only when its flag is set and the key is Enter. It then swallows the
    // key by setting it to 0 and moves to the next data column. From the last column it goes to
    // column 1 of the next row, and from row 5 it goes back to row 1.
    char16_t key = kEnterKey;
    grid.setCurrentCell(3, 2); // the last displayed column (4 columns shown)
    Grid_Enter_Jump(grid, key, false);
    EXPECT_EQ(key, kEnterKey);
    EXPECT_EQ(grid.currentColumn(), 3);

    Grid_Enter_Jump(grid, key, true);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 3);

    key = kEnterKey;
    grid.setCurrentCell(1, 3);
    Grid_Enter_Jump(grid, key, true);
    EXPECT_EQ(grid.currentColumn(), 2);

    key = kEnterKey;
    grid.setCurrentCell(3, 5);
    Grid_Enter_Jump(grid, key, true);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 1);

    key = kEnterKey;
    grid.setCurrentCell(0, 4); // swallowed, but the cell stays
    Grid_Enter_Jump(grid, key, true);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid.currentColumn(), 0);
    EXPECT_EQ(grid.currentRow(), 4);

    // Any key other than Enter passes through unchanged.
    key = u'a';
    Grid_Enter_Jump(grid, key, true);
    EXPECT_EQ(key, u'a');
}

TEST_F(GridCommandsTest, HeaderAutoSizeOnlyOnTheHeaderRowWithTheOption)
{
    // Auto-size happens only for row 0 with the option set, and it records the column given, here
    // 4.
    Grid_Header_AutoSize(grid, 1, 2, true);
    Grid_Header_AutoSize(grid, 0, 2, false);
    EXPECT_TRUE(grid.autoSized.empty());
    Grid_Header_AutoSize(grid, 0, 4, true);
    EXPECT_EQ(grid.autoSized, std::vector<int>{4});
}

struct SplitCase
{
    const char* text;
    bool valid;
    std::array<std::string, 4> parts;
};

class SplitIpAddressTest : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(SplitIpAddressTest, SplitsAndChecks)
{
    std::array<std::string, 4> parts;
    EXPECT_EQ(Split_IP_Address(GetParam().text, parts), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(parts, GetParam().parts);
    }
}

// Blanks around each field are accepted. Three or five fields, an empty field, a letter, a minus
// sign, a value above 255 or an empty text are refused. The parts are compared only for accepted
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitIpAddressTest,
    ::testing::Values(SplitCase{" 192 . 168 . 2 . 205 ", true, {"192", "168", "2", "205"}},
                      SplitCase{"0.0.0.0", true, {"0", "0", "0", "0"}},
                      SplitCase{"255.255.255.255", true, {"255", "255", "255", "255"}},
                      SplitCase{"192.168.2", false, {}}, SplitCase{"1.2.3.4.5", false, {}},
                      SplitCase{"256.1.1.1", false, {}}, SplitCase{"1..1.1", false, {}},
                      SplitCase{"a.1.1.1", false, {}}, SplitCase{"1.1.1.-1", false, {}},
                      SplitCase{"", false, {}}));

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST(ComposeIpAddressTest, EachFieldIsItsDecimalValue)
{
    // Each field is read as a decimal number with its blanks trimmed, so 002 gives 2 and 00 gives
    // 0. An empty or non-numeric field, and 256 too, is copied as typed, so that Split_IP_Address
    // can refuse the result.
    const std::pair<std::array<std::string, 4>, std::string> cases[] = {
        {{"192", "168", "002", "010"}, "192.168.2.10"}, // never octal
        {{" 5", "0", "00", "255 "}, "5.0.0.255"},
        {{"192", "168", "", "205"}, "192.168..205"}, // left as typed for the check to refuse
        {{"256", "1", "x", "-1"}, "256.1.x.-1"},
    };
    for (const auto& [fields, expected] : cases)
        EXPECT_EQ(composeIpAddress(fields), expected);
}

} // namespace
} // namespace telvan

#include "editors/FindInTable.h"

namespace telvan {
namespace {

TEST(FindInTableTest, NextMatchInRowOrderWrappingToTheTop)
{
    CellTable table(4, 6);   // row 0 is the header, column 0 the row numbers
    table.set(0, 2, "Zone"); // never searched
    table.set(3, 1, "Zone 1 temperature");
    table.set(1, 3, "zone 3");
    table.set(2, 5, "ZONE");
    // The search starts after the given cell and runs along its row, then down the rows, matching
    // a part of a cell in any case. From column 1 of row 1, for example, the next hit is column 3
    // of the same row. The header row and column 0 are skipped, and an empty text finds nothing.
    EXPECT_EQ(findNextCell(table, "zone", {1, 1}), (CellPosition{3, 1}));
    EXPECT_EQ(findNextCell(table, "zone", {3, 1}), (CellPosition{1, 3}));
    EXPECT_EQ(findNextCell(table, "zone", {1, 3}), (CellPosition{2, 5}));
    EXPECT_EQ(findNextCell(table, "zone", {2, 5}), (CellPosition{3, 1}));   // wraps
    EXPECT_EQ(findNextCell(table, "ZONE 3", {2, 5}), (CellPosition{1, 3})); // alone, found again
    EXPECT_EQ(findNextCell(table, "nothing", {1, 1}), std::nullopt);
    EXPECT_EQ(findNextCell(table, "", {1, 1}), std::nullopt);
}

} // namespace
} // namespace telvan
