#pragma once
// The clipboard of the table editors' grids: the copy and paste keys, taken before the view's own
// handling, and the cells a copy takes.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QRect>

#include <functional>

namespace telvan {

// Runs `onCopy` for Ctrl+C or `onPaste` for Ctrl+V when it is set; true when the key was taken.
inline bool takeClipboardKey(const QKeyEvent* event, const std::function<void()>& onCopy,
                             const std::function<void()>& onPaste)
{
    if (event->matches(QKeySequence::Copy) && onCopy) {
        onCopy();
        return true;
    }
    if (event->matches(QKeySequence::Paste) && onPaste) {
        onPaste();
        return true;
    }
    return false;
}

// The rows and columns of the selected cells, or of the current cell when none is selected; an
// empty rectangle when there is neither.
inline QRect copiedCells(const QAbstractItemView& view)
{
    QModelIndexList cells = view.selectionModel()->selectedIndexes();
    if (cells.isEmpty() && view.currentIndex().isValid())
        cells << view.currentIndex();
    QRect bounds;
    for (const QModelIndex& cell : cells)
        bounds |= QRect(cell.column(), cell.row(), 1, 1);
    return bounds;
}

} // namespace telvan
