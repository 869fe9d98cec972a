/*
 * Backs an in-memory test grid: visible and hidden column counts come from the per-column hidden
 * flags, the current cell is stored as given, and editor kinds are looked up by column.
 */
#include "MemoryGrid.h"

#include <algorithm>

namespace telvan {

// Width is read from kinds before the move because table is declared before kinds_; hidden_ comes
// after kinds_, so it sizes from the moved vector.
MemoryGrid::MemoryGrid(std::vector<EditorKind> kinds, int rows)
    : table(static_cast<int>(kinds.size()), rows), kinds_(std::move(kinds)),
      hidden_(kinds_.size(), false)
{}

int MemoryGrid::ColCount() const
{
    // For example, four kinds with one hidden gives 3.
    return static_cast<int>(std::count(hidden_.begin(), hidden_.end(), false));
}

int MemoryGrid::NumHiddenColumns() const
{
    return static_cast<int>(std::count(hidden_.begin(), hidden_.end(), true));
}

void MemoryGrid::setCurrentCell(int displayedColumn, int row)
{
    currentColumn_ = displayedColumn;
    currentRow_ = row;
}

EditorKind MemoryGrid::editorKind(int column) const
{
    // A negative or too-large column gives edNormal.
    return column >= 0 && column < static_cast<int>(kinds_.size())
               ? kinds_[static_cast<std::size_t>(column)]
               : EditorKind::edNormal;
}

} // namespace telvan
