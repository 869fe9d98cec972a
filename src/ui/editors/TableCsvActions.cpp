#include "editors/TableCsvActions.h"

#include "app/UiText.h"
#include "base/FileIo.h"

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>

#include <tuple>

namespace telvan {

void showTableMenu(QWidget* grid, QPoint position, const DialogContext& context,
                   QUndoStack& undoStack, const GridMenuEdits& edits, const QString& suggestedFile,
                   std::function<bool(const std::filesystem::path&)> exportTo,
                   std::function<bool(const std::filesystem::path&)> importFrom,
                   const std::function<void(QMenu&)>& addMore)
{
    QMenu menu(grid);
    const auto text = [&](Msg id) { return qs(context.text(id)); };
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
        if (!action)
            continue;
        QAction* item = menu.addAction(text(label), grid, action);
        item->setShortcut(keys);
        if (label == Msg::GridFind)
            menu.addSeparator();
    }
    menu.addSeparator();
    menu.addAction(text(Msg::ExportCsvAction), grid, [=] {
        const QString file =
            QFileDialog::getSaveFileName(grid, QString(), suggestedFile, "CSV (*.csv)");
        if (!file.isEmpty())
            exportTo(file.toStdU16String());
    });
    menu.addAction(text(Msg::ImportCsvAction), grid, [=] {
        const QString file =
            QFileDialog::getOpenFileName(grid, QString(), QString(), "CSV (*.csv *.txt);;* (*)");
        if (!file.isEmpty())
            importFrom(file.toStdU16String());
    });
    if (addMore) {
        menu.addSeparator();
        addMore(menu);
    }
    if (auto* view = qobject_cast<QAbstractScrollArea*>(grid))
        menu.exec(view->viewport()->mapToGlobal(position));
    else
        menu.exec(grid->mapToGlobal(position));
}

std::optional<CsvImport> askToImport(const DialogContext& context,
                                     const std::filesystem::path& file, CsvTableKind kind,
                                     std::size_t capacity, std::size_t rowsNow)
{
    const FileBytes bytes = readRegularFile(file);
    if (!bytes) {
        context.services.boxes.error(withFileName(
            editorLoadProblemText(
                {FileRead::Unreadable, bytes.reason.empty() ? "no such file" : bytes.reason},
                context.strings),
            pathToUtf8(file)));
        return std::nullopt;
    }
    CsvImport import = parseTableCsv(bytes.bytes, kind, capacity);
    if (import.failure) {
        context.services.boxes.error(context.text(Msg::ImportNothingChanged) +
                                     describe(*import.failure, context.strings));
        return std::nullopt;
    }
    const std::string report = importReport(import, context.strings);
    if (!import.refused.empty()) {
        context.services.boxes.error(context.text(Msg::ImportNothingChanged) + "\n" + report);
        return std::nullopt;
    }
    const std::string question =
        import.channels.empty()
            ? context.text(Msg::ImportReplaceQuestion) + std::to_string(rowsNow)
            : context.text(Msg::ImportSetChannelsQuestion) + std::to_string(import.channels.size());
    if (!context.services.boxes.question(report + "\n\n" + question))
        return std::nullopt;
    return import;
}

} // namespace telvan
