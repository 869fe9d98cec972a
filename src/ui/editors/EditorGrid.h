#pragma once
// The table control of the table editors, as the row commands and key helpers see it.
#include "files/EditorKind.h"

#include <string>

namespace telvan {

// Rows count from 0, row 0 being the header; columns have a logical index from 0, column 0
// holding the row number. Hidden columns keep their logical index and their cells.
class EditorGrid
{
public:
    virtual ~EditorGrid() = default;

    virtual int RowCount() const = 0;
    // The number of displayed columns.
    virtual int ColCount() const = 0;
    virtual int NumHiddenColumns() const = 0;
    virtual std::string cell(int column, int row) const = 0;
    virtual void setCell(int column, int row, const std::string& text) = 0;
    // The current cell; its column counts displayed columns.
    virtual int currentColumn() const = 0;
    virtual int currentRow() const = 0;
    virtual void setCurrentCell(int displayedColumn, int row) = 0;
    virtual EditorKind editorKind(int column) const = 0;
    // Inserts a blank row at `row`, pushing the last row out; removes `row`, leaving a blank
    // last row. Column 0 keeps numbering the rows.
    virtual void insertRowAt(int row) = 0;
    virtual void removeRowAt(int row) = 0;
    // Fits the width of the logical column to its widest text.
    virtual void autoSizeColumn(int column) = 0;
    // Bracket the many cell changes of one row command, so that a grid on the screen can show
    // them as one change.
    virtual void beginBulkChange() {}
    virtual void endBulkChange() {}

    // The last logical data column, hidden columns included.
    int lastDataColumn() const { return ColCount() + NumHiddenColumns() - 1; }
};

} // namespace telvan
