/*
 * Carries out clipboard, find and key actions on a TableGridView over its TableGridModel. Each
 * grid row shows the table row one below it, so every read or write of a cell adds one to the row.
 * Column 0, which holds the row number, is left out of copying and pasting. Cut and paste wrap
 * their writes in beginBulkChange and endBulkChange, so each is one undo step and one repaint.
 */
#include "editors/TableEditing.h"

#include "app/UiText.h"
#include "editors/ClipboardKeys.h"
#include "editors/FindBar.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "exchange/CsvTable.h"
#include "files/FindInTable.h"
#include "lang/AddedTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QUndoStack>

namespace telvan {

namespace {

// The names a spreadsheet's header line gives the grid's columns: the headers in the user's
// language and the names the CSV files use.
std::vector<std::string> columnNames(const TableGridModel& model, const LangStrings& strings)
{
    // The channel column name comes first. Then each grid column gives its translated header and,
    // when it has one, its CSV attribute name. A pasted first line that matches these names is
    // taken as a header.
    std::vector<std::string> names = {kCsvChannelColumn};
    for (const TableColumn& column : model.columns()) {
        names.push_back(strings[static_cast<Msg>(column.header)]);
        if (column.attribute)
            names.emplace_back(column.attribute);
    }
    return names;
}

} // namespace

void copyGridCells(const TableGridView& grid)
{
    const QRect cells = copiedCells(grid);
    if (cells.isEmpty())
        return;
    std::vector<std::vector<std::string>> rows;
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        rows.emplace_back();
        // Starting at column 1 keeps the row number out, and hidden columns are skipped, so the
        // text holds only what the user sees.
        for (int column = std::max(cells.left(), 1); column <= cells.right(); ++column)
            if (!grid.isColumnHidden(column))
                rows.back().push_back(grid.gridModel().table().at(column, row + 1));
    }
    QApplication::clipboard()->setText(qs(toTabSeparated(rows)));
}

void cutGridCells(TableGridView& grid)
{
    const QRect cells = copiedCells(grid);
    if (cells.isEmpty())
        return;
    // The text goes to the clipboard before the cells are emptied.
    copyGridCells(grid);
    TableGridModel& model = grid.gridModel();
    // All the cells are emptied inside one bulk change, which is recorded as one undo step.
    model.beginBulkChange();
    for (int row = cells.top(); row <= cells.bottom(); ++row)
        for (int column = std::max(cells.left(), 1); column <= cells.right(); ++column)
            if (!grid.isColumnHidden(column))
                model.setCell(column, row + 1, std::string());
    model.endBulkChange();
}

void pasteGridCells(TableGridView& grid, const DialogContext& context)
{
    std::vector<std::vector<std::string>> rows =
        fromTabSeparated(toStd(QApplication::clipboard()->text()));
    // An empty clipboard pastes nothing, and without a current cell there is no place to paste.
    if (rows.empty() || !grid.currentIndex().isValid())
        return;
    TableGridModel& model = grid.gridModel();
    // A spreadsheet's header line names the columns: it is no row.
    if (isHeaderLine(rows.front(), columnNames(model, context.strings))) {
        // When the header was the only line, the warning is still given, then nothing is pasted.
        rows.erase(rows.begin());
        context.services.boxes.warning(context.text(Msg::PasteHeaderSkipped));
        if (rows.empty())
            return;
    }
    const int firstRow = grid.currentIndex().row() + 1;
    const int lastRow = model.rowCount();
    // dropped counts the pasted rows that fall past the last table row. With 10 rows and current
    // grid row 8, firstRow is 9, and 4 pasted rows give 9+4-1-10 = 2.
    const int dropped = firstRow + static_cast<int>(rows.size()) - 1 - lastRow;
    // Declining leaves the table as it was.
    if (dropped > 0 && !context.services.boxes.question(context.text(Msg::PasteDropsRows) +
                                                        std::to_string(dropped)))
        return;
    std::vector<int> columns; // the shown data columns from the current one on
    // Pasted cells beyond the last shown column are left out.
    for (int column = std::max(grid.currentIndex().column(), 1); column < model.columnCount();
         ++column)
        if (!grid.isColumnHidden(column))
            columns.push_back(column);
    model.beginBulkChange();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int target = firstRow + static_cast<int>(row);
        // Rows past the end are dropped, as the user agreed.
        if (target > lastRow)
            break;
        for (std::size_t cell = 0; cell < rows[row].size() && cell < columns.size(); ++cell)
            model.setCell(columns[cell], target, rows[row][cell]);
    }
    model.endBulkChange();
}

bool findNextInGrid(TableGridView& grid, FindBar& findBar)
{
    // The search starts from the current cell, and never left of column 1.
    const CellPosition from{std::max(grid.currentIndex().column(), 1), grid.currentRow()};
    const std::optional<CellPosition> found =
        findNextCell(grid.gridModel().table(), toStd(findBar.text()), from);
    if (!found) {
        findBar.showResult(FindResult::NotFound);
        return false;
    }
    findBar.showResult(searchWrapped(from, *found) ? FindResult::Wrapped : FindResult::Found);
    // The found position is a table row, so one is taken off to reach the grid row.
    const QModelIndex cell = grid.gridModel().index(found->row - 1, found->column);
    grid.setCurrentIndex(cell);
    grid.scrollTo(cell);
    return true;
}

void addTableEditKeys(QWidget& owner, QUndoStack& undoStack, FindBar& findBar,
                      std::function<void()> findNext)
{
    // The lambdas hold undoStack and findBar by reference, so both must outlive owner's actions.
    // Redo is bound to both key combinations directly.
    const std::pair<QList<QKeySequence>, std::function<void()>> keys[] = {
        {QKeySequence::keyBindings(QKeySequence::Undo), [&undoStack] { undoStack.undo(); }},
        {{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
         [&undoStack] { undoStack.redo(); }},
        {QKeySequence::keyBindings(QKeySequence::Find), [&findBar] { findBar.open(); }},
        {{QKeySequence(Qt::Key_F3)}, std::move(findNext)}};
    for (const auto& [shortcuts, action] : keys) {
        // Each action is a child of owner and is added to it, so its keys work while owner's
        // window is active.
        auto* shortcut = new QAction(&owner);
        shortcut->setShortcuts(shortcuts);
        QObject::connect(shortcut, &QAction::triggered, &owner, action);
        owner.addAction(shortcut);
    }
}

} // namespace telvan
