/*
 * Tests the free grid commands: row delete, insert, copy and paste, the Enter move and the header
 * auto-fit. It runs them on a five-column TableGridModel and TableGridView that the fixture
 * builds, plus one test of the list-cell delegate. The fixture fills table rows 1 to 5 with
 * "r<row>c<column>" and their row numbers in column 0, hides column 3, and attaches an undo stack,
 * so each command pushes one step. Paste gets a PasteContext holding the language strings,
 * scripted boxes that record what is shown and return queued answers, and the row clipboard
 * vector.
 */
#include "editors/GridCommands.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"

#include "ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::ScriptedMessageBoxes;
using test::ShownBox;
using K = EditorKind;

// Column 1 is the check box column. Column 4's width of 500 is what the header auto-fit test
// expects to shrink.
constexpr TableColumn kColumns[] = {{.header = 504, .width = 40},
                                    {.header = 505, .kind = K::edDataCheckBox, .width = 60},
                                    {.header = 506, .width = 60},
                                    {.header = 506, .width = 60},
                                    {.header = 506, .width = 500}};

// The grid of the table editors with five columns: row number, check box, text, a hidden text
// column, text; rows 1 to 5 under the header.
class GridCommandsTest : public ::testing::Test
{
protected:
    // CellTable(5, 6) is five columns by six rows: row 0 is the header and rows 1 to 5 hold data.
    // The table is built again after the strings load and column 3 is hidden, then replaces the
    // model's.
    GridCommandsTest() : model(kColumns, CellTable(5, 6), strings, nullptr), grid(model, nullptr)
    {
        LoadDefaultTexts(strings);
        grid.setColumnHidden(3, true);
        CellTable table(5, 6);
        for (int row = 1; row < 6; ++row) {
            table.set(0, row, std::to_string(row));
            for (int column = 1; column < 5; ++column)
                table.set(column, row, "r" + std::to_string(row) + "c" + std::to_string(column));
        }
        model.setTable(table);
        // Attaching the stack last keeps the fixture's own filling out of the undo history.
        model.setUndoStack(&undo);
    }
    std::vector<std::string> row(int r) const
    {
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column)
            cells.push_back(grid.cell(column, r));
        return cells;
    }
    static std::vector<std::string> filled(int number)
    {
        const std::string r = "r" + std::to_string(number);
        return {std::to_string(number), r + "c1", r + "c2", r + "c3", r + "c4"};
    }
    PasteContext paste() { return {strings, boxes, clipboard}; }

    LangStrings strings;
    TableGridModel model;
    TableGridView grid;
    QUndoStack undo;
    ScriptedMessageBoxes boxes;
    std::vector<std::string> clipboard;
};

TEST_F(GridCommandsTest, DeleteMovesRowsUpWithTheirHiddenColumnsAndBlanksTheLast)
{
    // Rows below the deleted one move up with their hidden column, but column 0 keeps its
    // numbering. The last row is left blank.
    deleteGridRow(grid, 1);
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "r2c1", "r2c2", "r2c3", "r2c4"}));
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r5c1", "r5c2", "r5c3", "r5c4"}));
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "", "", "", ""}));
    // Deleting the last row only blanks it, and the row count stays 5.
    deleteGridRow(grid, 5);
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r5c1", "r5c2", "r5c3", "r5c4"}));
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(GridCommandsTest, InsertPushesRowsDownAndDropsTheLast)
{
    // Passing true fills the new row's check box with "Y". Passing false leaves the row fully
    // blank.
    insertGridRow(grid, 1, true);
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "Y", "", "", ""}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"2", "r1c1", "r1c2", "r1c3", "r1c4"}));
    // The old last row drops off, so r5 is lost and the count stays 5.
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "r4c1", "r4c2", "r4c3", "r4c4"}));
    insertGridRow(grid, 5, false);
    EXPECT_EQ(row(5), (std::vector<std::string>{"5", "", "", "", ""}));
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r3c1", "r3c2", "r3c3", "r3c4"}));
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(GridCommandsTest, EachRowCommandIsOneStepThatUndoTakesBackWhole)
{
    const CellTable before = model.table();
    insertGridRow(grid, 2, true);
    deleteGridRow(grid, 4);
    ASSERT_EQ(undo.count(), 2);
    undo.undo();
    // The insert at row 2 moved r3 to row 4, so undoing the delete brings r3 back there.
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r3c1", "r3c2", "r3c3", "r3c4"}));
    undo.undo();
    EXPECT_EQ(model.table(), before);
    undo.redo();
    EXPECT_EQ(row(2), (std::vector<std::string>{"2", "Y", "", "", ""}));
}

TEST_F(GridCommandsTest, CopyAndPasteCarryTheHiddenColumn)
{
    copyGridRow(grid, 2, clipboard);
    // The copy leaves out column 0, the row number, but keeps hidden column 3.
    EXPECT_EQ(clipboard, (std::vector<std::string>{"r2c1", "r2c2", "r2c3", "r2c4"}));
    insertGridRow(grid, 4, true); // a fresh row: only its check box holds "Y"
    pasteGridRow(grid, 4, true, paste());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(row(4), (std::vector<std::string>{"4", "r2c1", "r2c2", "r2c3", "r2c4"}));
    boxes.answers = {true};
    pasteGridRow(grid, 1, true, paste()); // the clipboard keeps its content
    // Row 1 already has data, so the paste asks first. The queued true answer lets it overwrite.
    EXPECT_EQ(boxes.shown.size(), 1u);    // row 1 is in use: asked
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "r2c1", "r2c2", "r2c3", "r2c4"}));
}

TEST_F(GridCommandsTest, PasteRefusalsAndTheQuestion)
{
    pasteGridRow(grid, 1, false, paste());
    clipboard = {"a", "b"};
    pasteGridRow(grid, 1, true, paste());
    EXPECT_EQ(boxes.shown, (std::vector<ShownBox>{
                               {ShownBox::Kind::Error, "Error!!! Copy a valid row before Paste it"},
                               {ShownBox::Kind::Error, strings[901]}}));
    EXPECT_EQ(row(1), filled(1));

    clipboard = {"N", "x", "y", "z"};
    boxes.shown.clear();
    boxes.answers = {false, true};
    // The first answer, false, refuses the overwrite. The second call gets true and writes the
    // four cells.
    pasteGridRow(grid, 1, true, paste());
    EXPECT_EQ(row(1), filled(1));
    pasteGridRow(grid, 1, true, paste());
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
    // Row 2 holds only the check box, blanks, an empty cell and a control character, so it is not
    // in use. Nothing is asked and "x" goes into column 2.
    pasteGridRow(grid, 2, true, paste());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(grid.cell(2, 2), "x");
}

TEST_F(GridCommandsTest, EnterJumpMovesAlongDisplayedColumnsAndWraps)
{
    char16_t key = kEnterKey;
    grid.setCurrentCell(3, 2); // the last displayed column (4 columns shown)
    // With the option off, the Enter key is passed on unchanged and the cell does not move.
    moveOnEnter(grid, key, false);
    EXPECT_EQ(key, kEnterKey);
    EXPECT_EQ(grid.currentColumn(), 3);

    // With the option on, Enter is swallowed by setting the key to 0. The move goes from the last
    // displayed column to column 1 of the next row.
    moveOnEnter(grid, key, true);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 3);

    key = kEnterKey;
    grid.setCurrentCell(1, 3);
    moveOnEnter(grid, key, true);
    EXPECT_EQ(grid.currentColumn(), 2);

    key = kEnterKey;
    grid.setCurrentCell(3, 5);
    // From the last row the move wraps to row 1.
    moveOnEnter(grid, key, true);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 1);

    key = kEnterKey;
    grid.setCurrentCell(0, 4); // swallowed, but the cell stays
    // On the row-number column, Enter is swallowed but the current cell does not move.
    moveOnEnter(grid, key, true);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid.currentColumn(), 0);
    EXPECT_EQ(grid.currentRow(), 4);

    key = u'a';
    // Keys other than Enter are passed on untouched.
    moveOnEnter(grid, key, true);
    EXPECT_EQ(key, u'a');
}

TEST_F(GridCommandsTest, HeaderAutoSizeOnlyOnTheHeaderRowWithTheOption)
{
    fitColumnOnHeaderDoubleClick(grid, 1, 4, true);
    // A double-click on a data row, or on the header with the option off, leaves column 4 at 500
    // pixels.
    fitColumnOnHeaderDoubleClick(grid, 0, 4, false);
    EXPECT_EQ(grid.columnWidth(4), 500);
    fitColumnOnHeaderDoubleClick(grid, 0, 4, true);
    // On the header with the option on, the column shrinks to fit its short texts.
    EXPECT_LT(grid.columnWidth(4), 200);
}

// A value picked from a list cell is the cell's at once: Escape after the pick keeps it.
TEST(TableGridDelegateTest, APickedListValueStaysWhenEscapeFollows)
{
    static constexpr TableColumn columns[] = {
        {.header = 504, .width = 40},
        {.header = 506, .kind = K::edComboList, .items = ItemList::Endians, .width = 80}};
    LangStrings strings;
    LoadDefaultTexts(strings);
    // A two-column grid: row numbers, then a combo list column filled from the Endians item list.
    TableGridModel model(columns, CellTable(2, 3), strings, nullptr);
    TableGridView grid(model, nullptr);
    grid.show();
    const QModelIndex cell = model.index(0, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* list = grid.findChild<QComboBox*>();
    ASSERT_TRUE(list);
    const int big = list->findText("BIG");
    ASSERT_GE(big, 0);
    list->setCurrentIndex(big);
    // Emitting activated is what commits the pick to the model. The Escape that follows closes the
    // editor without undoing it.
    emit list->activated(big);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(model.data(cell, Qt::EditRole).toString(), "BIG");
}

} // namespace
} // namespace telvan
