#pragma once
// What both table editors do alike with a grid: copy and paste through the system clipboard,
// find, and the keys of undo, redo and find.
#include "app/DialogContext.h"

#include <functional>

class QUndoStack;
class QWidget;

namespace telvan {

class FindBar;
class TableGridView;

// Copies the selected cells of the shown data columns (the current cell when none is selected)
// as tab-separated text, as spreadsheets take it.
void copyGridCells(const TableGridView& grid);

// Copies the selected cells, then empties them, as one step.
void cutGridCells(TableGridView& grid);

// Pastes tab-separated text from the current cell on, into the shown data columns, as one step:
// a header line is skipped (and said), and rows that would fall off the table are asked about.
void pasteGridCells(TableGridView& grid, const DialogContext& context);

// Goes to the next cell after the current one that holds the find bar's text, wrapping at the
// end, and says on the bar how it went. True when a cell was found.
bool findNextInGrid(TableGridView& grid, FindBar& findBar);

// Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo; Ctrl+F opens the find bar; F3 finds the next.
void addTableEditKeys(QWidget& owner, QUndoStack& undoStack, FindBar& findBar,
                      std::function<void()> findNext);

} // namespace telvan
