/*
 * Row and key commands of the table editors, reaching cells only through the EditorGrid interface.
 * Insert and paste hold a BulkChange across their cell changes. Paste also checks the copied row's
 * size and asks before overwriting a row in use.
 */
#include "editors/GridCommands.h"

#include "base/Text.h"

namespace telvan {

namespace {

// Check box columns are left out whatever they hold; any other data column, hidden ones included,
// with non-blank text makes the row in use.
bool rowInUse(const EditorGrid& grid, int row)
{
    for (int column = 1; column <= grid.lastDataColumn(); ++column)
        if (grid.editorKind(column) != EditorKind::edDataCheckBox &&
            !trimView(grid.cell(column, row)).empty())
            return true;
    return false;
}

} // namespace

void moveOnEnter(EditorGrid& grid, char16_t& key, bool jumpFieldTables)
{
    if (!jumpFieldTables || key != kEnterKey)
        return;
    const int column = grid.currentColumn();
    const int row = grid.currentRow();
    // With four displayed columns, Enter on column 3 of row 2 goes to column 1 of row 3, and on
    // column 3 of the last row it goes to column 1 of row 1. In column 0 or the header row the key
    // is consumed without a move.
    if (column > 0 && row > 0) {
        if (column < grid.ColCount() - 1)
            grid.setCurrentCell(column + 1, row);
        else
            grid.setCurrentCell(1, row < grid.RowCount() - 1 ? row + 1 : 1);
    }
    key = 0;
}

void fitColumnOnHeaderDoubleClick(EditorGrid& grid, int row, int column, bool doubleClickAutoSize)
{
    if (doubleClickAutoSize && row == 0)
        grid.autoSizeColumn(column);
}

// Holds a bulk change of the grid open while a row command runs.
class BulkChange
{
public:
    explicit BulkChange(EditorGrid& grid) : grid_(grid) { grid_.beginBulkChange(); }
    ~BulkChange() { grid_.endBulkChange(); }
    BulkChange(const BulkChange&) = delete;
    BulkChange& operator=(const BulkChange&) = delete;

private:
    EditorGrid& grid_;
};

void deleteGridRow(EditorGrid& grid, int row)
{
    grid.removeRowAt(row);
}

void insertGridRow(EditorGrid& grid, int row, bool setEnable)
{
    const BulkChange change(grid);
    grid.insertRowAt(row);
    if (setEnable)
        grid.setCell(1, row, "Y");
}

void copyGridRow(const EditorGrid& grid, int row, std::vector<std::string>& clipboard)
{
    clipboard.clear();
    for (int column = 1; column <= grid.lastDataColumn(); ++column)
        clipboard.push_back(grid.cell(column, row));
}

void pasteGridRow(EditorGrid& grid, int row, bool copiedHere, const PasteContext& context)
{
    if (!copiedHere) {
        context.boxes.error(context.strings[Msg::NothingCopiedHere]);
        return;
    }
    // The clipboard must hold one text for each of columns 1 to lastDataColumn. With five
    // displayed and two hidden columns that is six texts, and column c takes entry c − 1.
    if (static_cast<int>(context.clipboard.size()) != grid.lastDataColumn()) {
        context.boxes.error(context.strings[Msg::ClipboardDoesNotFit]);
        return;
    }
    if (rowInUse(grid, row) && !context.boxes.question(context.strings[Msg::RowInUseOverwrite]))
        return;
    const BulkChange change(grid);
    for (int column = 1; column <= grid.lastDataColumn(); ++column)
        grid.setCell(column, row, context.clipboard[static_cast<std::size_t>(column - 1)]);
}

} // namespace telvan
