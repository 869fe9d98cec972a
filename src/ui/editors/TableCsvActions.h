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

// Reads `file` for a table of `kind` holding `rowsNow` rows of at most `capacity`: says what is
// wrong when the file cannot be used, else shows the report and asks. The rows to take when the
// user agrees.
std::optional<CsvImport> askToImport(const DialogContext& context,
                                     const std::filesystem::path& file, CsvTableKind kind,
                                     std::size_t capacity, std::size_t rowsNow);

} // namespace telvan
