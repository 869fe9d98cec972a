/*
 * Edits one DMX default value per channel in a grid backed by TableGridModel, with undo, find,
 * clipboard and CSV import and export. Showing the dialog runs FormShow, which reads the channel
 * count from the ParGen file and the defaults file, loads the rows and clears the undo history.
 * Every change that reaches the cell texts re-runs markProblems, so an invalid cell carries its
 * problem as a tool tip. OK checks the same rules with firstInvalidDmxRow before writing. Closing
 * in any other way asks first whenever the undo stack is not at its clean point.
 */
#include "editors/DmxDefaultsEditor.h"

#include "app/ButtonPanel.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/FileIo.h"
#include "editors/FindBar.h"
#include "editors/TableCsvActions.h"
#include "editors/TableEditing.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "exchange/CsvTable.h"
#include "files/DmxColumns.h"

#include <QLabel>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace telvan {

DmxDefaultsEditor::DmxDefaultsEditor(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this)),
      model_(new TableGridModel(dmxColumns(), dmxTable({}), context_.strings, this)),
      grid_(new TableGridView(*model_, this)), undoStack_(new QUndoStack(this)),
      findBar_(new FindBar(context_.strings, this))
{
    setObjectName("TFDMXDefVal");
    grid_->setObjectName("ACG_DMX_Def_Val");
    grid_->onCopy = [this] { copyCells(); };
    grid_->onPaste = [this] { pasteCells(); };
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &DmxDefaultsEditor::showGridMenu);
    // The model records its edits on this stack; reject tells a changed table from an unchanged
    // one through isClean.
    model_->setUndoStack(undoStack_);
    // Marks follow the texts; a change of marks alone is no edit.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Only a change that reaches roles other than the tool tip re-runs the checks; a
                // change limited to ToolTipRole, where marks appear, is ignored.
                if (roles != QList<int>{Qt::ToolTipRole})
                    markProblems();
            });
    connect(model_, &QAbstractItemModel::modelReset, this, &DmxDefaultsEditor::markProblems);

    const OkCancelPanel buttons = makeOkCancelPanel(this, [this] { Btn_OKClick(); });
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    // Shared table keys: undo, redo and the find bar, with F3 running findNext.
    addTableEditKeys(*this, *undoStack_, *findBar_, [this] { findNext(); });
    connect(findBar_, &FindBar::findNext, this, &DmxDefaultsEditor::findNext);
    // Closing the find bar hands the keyboard back to the grid.
    connect(findBar_, &FindBar::closed, this, [this] { grid_->setFocus(); });
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(findBar_);
    bodyLayout->addWidget(grid_, 1);
    stackDialogParts(this, title_, body, buttons.panel);
    resize(475, 337);
    // Sets every text before the first show; language changes call retranslate again later.
    retranslate();
}

void DmxDefaultsEditor::retranslate()
{
    setWindowTitle(qs(context_.text(Msg::DmxTitle)));
    findBar_->retranslate();
    title_->descriptionLabel()->setText(qs(context_.text(Msg::DmxDescription)));
    ok_->setText(qs(context_.text(Msg::DmxOk)));
    ok_->setToolTip(qs(context_.text(Msg::DmxOkHint)));
    cancel_->setText(qs(context_.text(Msg::DmxCancel)));
    cancel_->setToolTip(qs(context_.text(Msg::DmxCancelHint)));
    model_->retranslate();
}

void DmxDefaultsEditor::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void DmxDefaultsEditor::FormShow()
{
    // The channel count from the ParGen file decides how many rows the defaults file read gives.
    const DmxChannelCount count = readDmxChannelCount(context_.state.ParGenFile);
    const DmxDefaultsRead read =
        readDmxDefaultsFile(context_.state.DmxDefaultsFile, count.channels);
    model_->setTable(dmxTable(read.rows));
    // Cleared after loading, so the loaded table is the clean state: loading cannot be undone, and
    // closing without edits asks nothing.
    undoStack_->clear();
    // Puts the cursor on the first value cell; an empty table leaves the current index alone.
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, kDmxValueColumn));
    // The grid is filled before the reports, and both files are reported on even when the first
    // one failed.
    context_.reportLoadProblem(count.parGen.status, count.parGen.reason, context_.state.ParGenFile);
    context_.reportLoadProblem(read.status, read.reason, context_.state.DmxDefaultsFile);
}

void DmxDefaultsEditor::showGridMenu(QPoint position)
{
    showTableMenu(
        grid_, position, context_, *undoStack_,
        {.cut = [this] { cutGridCells(*grid_); },
         .copy = [this] { copyGridCells(*grid_); },
         .paste = [this] { pasteGridCells(*grid_, context_); },
         .find = [this] { findBar_->open(); }},
        "dmx-defaults.csv",
        [this](const std::filesystem::path& file) { return exportCsvFile(file); },
        [this](const std::filesystem::path& file) { return importCsvFile(file); });
}

bool DmxDefaultsEditor::exportCsvFile(const std::filesystem::path& file)
{
    // reportUnlessSaved tells the user of a failed write and gives the outcome as the return
    // value.
    return context_.reportUnlessSaved(writeFileAtomically(file, exportDmxCsv(rows())), file);
}

bool DmxDefaultsEditor::importCsvFile(const std::filesystem::path& file)
{
    const std::size_t channels = static_cast<std::size_t>(model_->rowCount());
    const std::optional<ImportDecision> decision =
        askToImport(context_, file, CsvTableKind::Dmx, channels, channels);
    // When askToImport gives no decision, the table is left untouched.
    if (!decision)
        return false;
    // The current rows go in with the imported ones, so dmxRowsFromCsv builds the new table from
    // both.
    model_->replaceTable(dmxTable(dmxRowsFromCsv(decision->import, rows())));
    return true;
}

void DmxDefaultsEditor::copyCells()
{
    copyGridCells(*grid_);
}

void DmxDefaultsEditor::pasteCells()
{
    pasteGridCells(*grid_, context_);
}

bool DmxDefaultsEditor::findNext()
{
    return findNextInGrid(*grid_, *findBar_);
}

void DmxDefaultsEditor::markProblems()
{
    std::map<std::pair<int, int>, TableGridModel::CellMark> marks;
    // Problem rows count from 1, while model rows count from 0. A later problem on the same row
    // replaces the earlier one in the map.
    for (Problem& problem : dmxRowProblems(rows(), false))
        marks[{problem.row - 1, kDmxValueColumn}] = {
            problem.severity, {std::move(problem)}, &context_.strings};
    model_->setMarks(std::move(marks));
}

std::vector<DmxChannelRow> DmxDefaultsEditor::rows() const
{
    return dmxRows(model_->table());
}

bool DmxDefaultsEditor::checkValues()
{
    // Only the first invalid row is shown; OK goes no further until it is fixed.
    if (const std::optional<Problem> problem = firstInvalidDmxRow(rows())) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return false;
    }
    return true;
}

void DmxDefaultsEditor::Btn_OKClick()
{
    if (!checkValues())
        return;
    // The dialog closes only after a successful write; after a failure it stays open, with the
    // failure reported.
    if (context_.reportUnlessSaved(writeDmxDefaultsFile(context_.state.DmxDefaultsFile, rows()),
                                   context_.state.DmxDefaultsFile))
        accept();
}

// Cancel, Escape and the window's close button: changes are never thrown away unasked.
void DmxDefaultsEditor::reject()
{
    // Unsaved means the undo stack is away from its clean point. The callback lets the user save
    // through the same path as OK, which keeps the dialog open if the check or the write fails.
    if (context_.mayCloseWithoutSaving(!undoStack_->isClean(), [this] { Btn_OKClick(); }))
        QDialog::reject();
}

} // namespace telvan
