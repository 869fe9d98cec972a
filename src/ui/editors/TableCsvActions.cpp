/*
 * Builds a table grid's right-click menu, and runs a CSV import up to the user's choice.
 * showTableMenu offers undo and redo as the stack allows, then the edits the caller passes with
 * their keys, then file dialogs that hand a chosen path to the export and import callbacks.
 * askToImport reads and parses the file, turns the parsed rows into an ImportPreview through
 * importPreviewOf and previewColumns, shows it, and returns the rows only for a choice the preview
 * allowed.
 */
#include "editors/TableCsvActions.h"

#include "app/UiText.h"
#include "base/FileIo.h"
#include "files/AccessColumns.h"
#include "files/DmxColumns.h"

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

namespace telvan {

void showTableMenu(QWidget* grid, QPoint position, const DialogContext& context,
                   QUndoStack& undoStack, const GridMenuEdits& edits, const QString& suggestedFile,
                   std::function<bool(const std::filesystem::path&)> exportTo,
                   std::function<bool(const std::filesystem::path&)> importFrom,
                   const std::function<void(QMenu&)>& addMore)
{
    QMenu menu(grid);
    // Each label is looked up in the context's language at the moment the menu opens.
    const auto text = [&](Msg id) { return qs(context.text(id)); };
    // Undo and redo stay in the menu even when the stack has nothing to take back or redo; they
    // are greyed out then.
    menu.addAction(text(Msg::UndoButton), &undoStack, &QUndoStack::undo)
        ->setEnabled(undoStack.canUndo());
    menu.addAction(text(Msg::RedoButton), &undoStack, &QUndoStack::redo)
        ->setEnabled(undoStack.canRedo());
    menu.addSeparator();
    // The keys beside each, as the keys and buttons do the same.
    const std::tuple<Msg, const std::function<void()>&, QKeySequence> actions[] = {
        {Msg::GridCut, edits.cut, QKeySequence::Cut},
        {Msg::GridCopy, edits.copy, QKeySequence::Copy},
        {Msg::GridPaste, edits.paste, QKeySequence::Paste},
        {Msg::GridFind, edits.find, QKeySequence::Find},
        {Msg::GridInsertRow, edits.insertRow, QKeySequence()},
        {Msg::GridDeleteRow, edits.deleteRow, QKeySequence()}};
    for (const auto& [label, action, keys] : actions) {
        // An edit the caller left empty gets no item, so a table without row insertion shows no
        // such entry.
        if (!action)
            continue;
        // The grid is the action's context object, so the connection goes away with the grid.
        QAction* item = menu.addAction(text(label), grid, action);
        // The key shows beside the item; insert and delete row carry an empty sequence and show
        // none.
        item->setShortcut(keys);
        // Find closes the clipboard group, so row insertion and deletion stand in a group of their
        // own below it.
        if (label == Msg::GridFind)
            menu.addSeparator();
    }
    menu.addSeparator();
    // A cancelled dialog returns an empty name, and then nothing is exported.
    menu.addAction(text(Msg::ExportCsvAction), grid, [=] {
        const QString file =
            QFileDialog::getSaveFileName(grid, QString(), suggestedFile, "CSV (*.csv)");
        if (!file.isEmpty())
            exportTo(file.toStdU16String());
    });
    // Import offers any file as well as .csv and .txt, and suggests no name.
    menu.addAction(text(Msg::ImportCsvAction), grid, [=] {
        const QString file =
            QFileDialog::getOpenFileName(grid, QString(), QString(), "CSV (*.csv *.txt);;* (*)");
        if (!file.isEmpty())
            importFrom(file.toStdU16String());
    });
    // The caller's own items come last, after a separator of their own.
    if (addMore) {
        menu.addSeparator();
        addMore(menu);
    }
    // For a scroll area the position is in viewport coordinates, so it is mapped through the
    // viewport and not through the frame around it.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(grid))
        menu.exec(view->viewport()->mapToGlobal(position));
    else
        menu.exec(grid->mapToGlobal(position));
}

namespace {

// The preview's columns: a table's columns as its grid shows them (the conversions when the file
// names one), each with the index of its CSV column.
std::vector<std::pair<std::string, std::size_t>>
previewColumns(CsvTableKind kind, const CsvImport& import, const LangStrings& strings)
{
    std::vector<std::pair<std::string, std::size_t>> shown;
    // DMX tables show two fixed columns, value then mnemonic, taken from CSV columns 0 and 1.
    if (kind == CsvTableKind::Dmx) {
        const std::span<const TableColumn> columns = dmxColumns();
        shown.emplace_back(strings[columns[kDmxValueColumn].header], 0);
        shown.emplace_back(strings[columns[kDmxMnemonicColumn].header], 1);
        return shown;
    }
    const AccessTableKind table = accessTableKind(kind);
    const std::span<const TableColumn> columns = accessColumns(table);
    // First pass: only columns with an attribute are in the CSV, so csvColumn counts just those;
    // conversions count as named when the file held any conversion column.
    bool conversionsNamed = false;
    std::size_t csvColumn = 0;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        if (!columns[static_cast<std::size_t>(column)].attribute)
            continue;
        if (isConversionColumn(table, column) && import.presentColumns.at(csvColumn))
            conversionsNamed = true;
        ++csvColumn;
    }
    // Second pass: each attribute column keeps its CSV index whether or not it is shown, so the
    // indexes stay aligned with the file. For example, columns X without attribute, then A, B, C
    // with B hidden, give A at 0 and C at 2.
    csvColumn = 0;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        const TableColumn& each = columns[static_cast<std::size_t>(column)];
        if (!each.attribute)
            continue;
        if (!isHiddenAccessColumn(table, column, conversionsNamed))
            shown.emplace_back(strings[each.header], csvColumn);
        ++csvColumn;
    }
    return shown;
}

ImportPreview importPreviewOf(const DialogContext& context, const std::filesystem::path& file,
                              CsvTableKind kind, const CsvImport& import, std::size_t capacity,
                              std::size_t rowsNow)
{
    const LangStrings& strings = context.strings;
    ImportPreview preview;
    // The dialog title is the file's own name, without its folder.
    preview.title = pathToUtf8(file.filename());
    const std::string report = importReport(import, strings);
    // A DMX file that lists channels sets those channels, so the question gives their count; any
    // other import asks about replacing the rowsNow rows the table holds.
    const std::string question =
        kind == CsvTableKind::Dmx && !import.channels.empty()
            ? strings[Msg::ImportSetChannelsQuestion] + std::to_string(import.channels.size())
            : strings[Msg::ImportReplaceQuestion] + std::to_string(rowsNow);
    // With any refusal, no question is asked: the text opens with nothing-changed, followed by the
    // report.
    preview.text = import.refused.empty() ? report + "\n\n" + question
                                          : strings[Msg::ImportNothingChanged] + "\n" + report;
    const auto columns = previewColumns(kind, import, strings);
    const std::vector<std::string> csvNames = csvColumns(kind);
    for (const auto& [heading, csvColumn] : columns)
        preview.headings.push_back(heading);
    for (std::size_t row = 0; row < import.rows.size(); ++row) {
        // A row is headed by its DMX channel when the file gave one for it, and otherwise by the
        // file line it came from.
        preview.rowHeadings.push_back(kind == CsvTableKind::Dmx && row < import.channels.size()
                                          ? strings[dmxColumns()[kDmxChannelColumn].header] + " " +
                                                std::to_string(import.channels[row])
                                          : strings[Msg::ImportLineHeading] +
                                                std::to_string(import.lines.at(row)));
        std::vector<std::string>& cells = preview.rows.emplace_back();
        // Only the shown columns are copied, each from its own CSV index.
        for (const auto& [heading, csvColumn] : columns)
            cells.push_back(import.rows[row][csvColumn]);
    }
    for (const CsvRefusal& refusal : import.refused) {
        // A refusal is placed by its file line: the row index is that line's position in
        // import.lines.
        const auto row = std::find(import.lines.begin(), import.lines.end(), refusal.line);
        if (row == import.lines.end())
            continue; // a line that gave no row: said in the text
        // The refused column is found among the shown columns by its CSV name. When that column is
        // hidden, or the name matches none, the mark falls on the first shown column.
        const auto shown = std::find_if(columns.begin(), columns.end(), [&](const auto& column) {
            return csvNames[column.second] == refusal.column;
        });
        preview.marked.push_back(
            {static_cast<int>(row - import.lines.begin()),
             shown == columns.end() ? 0 : static_cast<int>(shown - columns.begin()),
             refusalReason(refusal, strings)});
    }
    preview.replaceLabel = strings[Msg::ImportReplace];
    preview.cancelLabel = strings[Msg::ImportCancel];
    // Replacing needs a file with no refusal at all.
    preview.canReplace = import.refused.empty();
    // DMX previews get no append label or permission here.
    if (kind != CsvTableKind::Dmx) {
        preview.appendLabel = strings[Msg::ImportAppend];
        // Appending also needs room: with capacity 100 and 60 rows now, 40 imported rows fit, and
        // 41 do not.
        preview.canAppend = preview.canReplace && rowsNow + import.rows.size() <= capacity;
    }
    return preview;
}

} // namespace

std::optional<ImportDecision> askToImport(const DialogContext& context,
                                          const std::filesystem::path& file, CsvTableKind kind,
                                          std::size_t capacity, std::size_t rowsNow)
{
    // A file that cannot be read is reported with its name; an empty reason is shown as no such
    // file.
    const FileBytes bytes = readRegularFile(file);
    if (!bytes) {
        context.services.boxes.error(withFileName(
            editorLoadProblemText(
                {FileRead::Unreadable, bytes.reason.empty() ? "no such file" : bytes.reason},
                context.strings),
            pathToUtf8(file)));
        return std::nullopt;
    }
    // Parsing is given the capacity. A failure of the whole file stops here, before any preview is
    // shown.
    CsvImport import = parseTableCsv(bytes.bytes, kind, capacity);
    if (import.failure) {
        context.services.boxes.error(context.text(Msg::ImportNothingChanged) +
                                     describe(*import.failure, context.strings));
        return std::nullopt;
    }
    const ImportPreview preview = importPreviewOf(context, file, kind, import, capacity, rowsNow);
    const ImportChoice choice = context.services.boxes.importPreview(preview);
    // A choice counts only when the preview allowed it, so a box that returns a disabled choice
    // imports nothing.
    if ((choice == ImportChoice::Replace && preview.canReplace) ||
        (choice == ImportChoice::Append && preview.canAppend))
        return ImportDecision{std::move(import), choice == ImportChoice::Append};
    return std::nullopt;
}

} // namespace telvan
