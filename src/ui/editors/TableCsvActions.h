#pragma once
// What the table editors share for spreadsheets: the grid's menu (undo, redo, CSV export and
// import) and the import's checks and question.
#include "app/DialogContext.h"
#include "exchange/CsvTable.h"

#include <QPoint>

#include <filesystem>
#include <functional>
#include <optional>

class QUndoStack;
class QWidget;

class QMenu;

namespace telvan {

// Shows the grid's menu at `position` of `grid`'s viewport.
// What the grid's menu offers beside undo, redo and CSV: each edit the keys and buttons do, an
// empty one left out.
struct GridMenuEdits
{
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> find;
    std::function<void()> insertRow = {};
    std::function<void()> deleteRow = {};
};

void showTableMenu(QWidget* grid, QPoint position, const DialogContext& context,
                   QUndoStack& undoStack, const GridMenuEdits& edits, const QString& suggestedFile,
                   std::function<bool(const std::filesystem::path&)> exportTo,
                   std::function<bool(const std::filesystem::path&)> importFrom,
                   const std::function<void(QMenu&)>& addMore = {});

// The rows to take from a file, and whether they go after the table's rules or replace them.
struct ImportDecision
{
    CsvImport import;
    bool append = false;
};

// Reads `file` for a table of `kind` holding `rowsNow` rows of at most `capacity`: says what is
// wrong when the file cannot be read, else shows the rows as they will stand (the refused cells
// marked) and asks how to take them. Nothing to take when a line is refused or the user cancels.
std::optional<ImportDecision> askToImport(const DialogContext& context,
                                          const std::filesystem::path& file, CsvTableKind kind,
                                          std::size_t capacity, std::size_t rowsNow);

} // namespace telvan
