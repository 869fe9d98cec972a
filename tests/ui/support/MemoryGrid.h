/*
 * Implements EditorGrid over a CellTable held in memory. Cell reads and writes go straight to
 * table. autoSizeColumn only appends the column to autoSized, so tests can check which columns
 * were sized. setHidden flags a column so that ColCount and NumHiddenColumns change.
 */
#pragma once
// An EditorGrid on a plain table in memory.
#include "editors/CellTable.h"
#include "editors/EditorGrid.h"

#include <vector>

namespace telvan {

class MemoryGrid : public EditorGrid
{
public:
    MemoryGrid(std::vector<EditorKind> kinds, int rows);

    int RowCount() const override { return table.rows(); }
    int ColCount() const override;
    int NumHiddenColumns() const override;
    std::string cell(int column, int row) const override { return table.at(column, row); }
    void setCell(int column, int row, const std::string& text) override
    {
        table.set(column, row, text);
    }
    int currentColumn() const override { return currentColumn_; }
    int currentRow() const override { return currentRow_; }
    void setCurrentCell(int displayedColumn, int row) override;
    EditorKind editorKind(int column) const override;
    void autoSizeColumn(int column) override { autoSized.push_back(column); }

    void setHidden(int column, bool hidden)
    {
        // at() throws std::out_of_range for a column beyond the kinds the grid was built with.
        hidden_.at(static_cast<std::size_t>(column)) = hidden;
    }

    CellTable table;
    std::vector<int> autoSized;

private:
    std::vector<EditorKind> kinds_;
    std::vector<bool> hidden_;
    // The current cell starts at column 1, row 1 until setCurrentCell moves it.
    int currentColumn_ = 1;
    int currentRow_ = 1;
};

} // namespace telvan
