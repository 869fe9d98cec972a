/*
 * Edits the DMX channel defaults in a three-column grid: a read-only channel number, then the
 * default value and the mnemonic. Each time the dialog is shown, it reads the channel count from
 * the ParGen file and then the defaults file for that many channels. It fills the grid and marks
 * the values that OK would refuse. Editing a value cell marks the problems again, and marking_
 * keeps the dialog's own item changes from starting another marking. OK checks the rows, writes
 * the defaults file and closes only when the write succeeds.
 */
#include "editors/UDMXDefVal.h"

#include "app/ButtonPanel.h"
#include "app/ShownText.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "editors/FrozenColumnTable.h"
#include "lang/AddedTexts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace telvan {

namespace {

constexpr int kRowHeight = 22;
constexpr int kColumnCount = 3;
constexpr int kChannelColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kMnemonicColumn = 2;
// Background of the channel column, which can't be edited.
const QColor kFixedColumnColor(0xF0, 0xF0, 0xF0);
// Background of a default value that OK would refuse.
const QColor kProblemColour(0xFF, 0xC8, 0xC8);

} // namespace

TFDMXDefVal::TFDMXDefVal(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this)),
      grid_(new FrozenColumnTable(this))
{
    setObjectName("TFDMXDefVal");
    grid_->setObjectName("ACG_DMX_Def_Val");
    grid_->setItemDelegate(new ShownTextDelegate(grid_));
    grid_->setColumnCount(kColumnCount);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->setColumnWidth(kChannelColumn, 100);
    grid_->setColumnWidth(kValueColumn, 100);
    grid_->setColumnWidth(kMnemonicColumn, 250);
    grid_->frozenView()->setItemDelegate(new ShownTextDelegate(grid_->frozenView()));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Empty header items are made here so that Set_Lang can set their texts and tool tips. Without
    // an item, horizontalHeaderItem returns null.
    for (int column = 0; column < kColumnCount; ++column)
        grid_->setHorizontalHeaderItem(column, new QTableWidgetItem);

    const OkCancelPanel buttons = makeOkCancelPanel(this, [this] { Btn_OKClick(); });
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only the value column is checked, and not while marking_ is set. Setting a background or
        // tool tip in markProblems also changes the item, which would start marking again.
        if (!marking_ && item->column() == kValueColumn)
            markProblems();
    });
    stackDialogParts(this, title_, grid_, buttons.panel);
    resize(475, 337);
    Set_Lang();
}

void TFDMXDefVal::Set_Lang()
{
    setWindowTitle(qs(context_.text(Msg::DmxTitle)));
    title_->descriptionLabel()->setText(qs(context_.text(Msg::DmxDescription)));
    ok_->setText(qs(context_.text(Msg::DmxOk)));
    ok_->setToolTip(qs(context_.text(Msg::DmxOkHint)));
    cancel_->setText(qs(context_.text(Msg::DmxCancel)));
    cancel_->setToolTip(qs(context_.text(Msg::DmxCancelHint)));
    // Headings come from DmxChannelHeader and the two messages after it, one per column.
    for (int column = 0; column < kColumnCount; ++column)
        grid_->horizontalHeaderItem(column)->setText(
            qs(context_.text(nthAfter(Msg::DmxChannelHeader, column))));
    // hintGrid_ keeps the two hints in the order value, mnemonic; the channel column gets none.
    hintGrid_ = {qs(context_.text(Msg::DmxValueColumnHint)),
                 qs(context_.text(Msg::DmxMnemonicColumnHint))};
    // The header hints of the editable columns.
    grid_->horizontalHeaderItem(kValueColumn)->setToolTip(hintGrid_[0]);
    grid_->horizontalHeaderItem(kMnemonicColumn)->setToolTip(hintGrid_[1]);
}

void TFDMXDefVal::showEvent(QShowEvent* event)
{
    // Runs before the base class shows the dialog, so it opens already filled. Each show reloads
    // the files and drops any edits that were not saved.
    FormShow();
    QDialog::showEvent(event);
}

void TFDMXDefVal::FormShow()
{
    const DmxChannelCount count = readDmxChannelCount(context_.state.ParGenFile);
    const DmxDefaultsRead read =
        readDmxDefaultsFile(context_.state.DmxDefaultsFile, count.channels);
    // The grid is filled before the load problems are reported, using whatever rows the reader
    // returned.
    setRows(read.rows);
    context_.reportLoadProblem(count.parGen.status, count.parGen.reason, context_.state.ParGenFile);
    context_.reportLoadProblem(read.status, read.reason, context_.state.DmxDefaultsFile);
}

void TFDMXDefVal::setRows(const std::vector<DmxChannelRow>& rows)
{
    // Repaints are off while the items go in, and turned back on before the marks are drawn.
    grid_->setUpdatesEnabled(false);
    marking_ = true; // filling the grid is not editing it
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const DmxChannelRow& values = rows[static_cast<std::size_t>(row)];
        auto* channel = new QTableWidgetItem(QString::number(row + 1));
        // Only enabled: the channel number can be neither selected nor edited.
        channel->setFlags(Qt::ItemIsEnabled);
        channel->setBackground(kFixedColumnColor);
        grid_->setItem(row, kChannelColumn, channel);
        grid_->setItem(row, kValueColumn, new QTableWidgetItem(qs(values.defaultValue)));
        grid_->setItem(row, kMnemonicColumn, new QTableWidgetItem(qs(values.mnemonic)));
    }
    grid_->setUpdatesEnabled(true);
    // clearContents deleted the items the old marks were on, so those rows have nothing left to
    // clear.
    markedRows_.clear();
    marking_ = false;
    markProblems();
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, kValueColumn);
}

void TFDMXDefVal::markProblems()
{
    marking_ = true;
    // Only the rows marked last time are cleared, not the whole column.
    for (int row : markedRows_)
        if (QTableWidgetItem* item = grid_->item(row, kValueColumn)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
        }
    markedRows_.clear();
    // Problem rows count from 1, so a problem on row 5 marks grid row 4. A row without an item is
    // skipped.
    for (const Problem& problem : dmxRowProblems(rows(), false))
        if (QTableWidgetItem* item = grid_->item(problem.row - 1, kValueColumn)) {
            item->setBackground(kProblemColour);
            item->setToolTip(qs(describe(problem, context_.strings)));
            markedRows_.push_back(problem.row - 1);
        }
    marking_ = false;
}

std::vector<DmxChannelRow> TFDMXDefVal::rows() const
{
    // Reads every row. The value and mnemonic items read here are the ones setRows put in each
    // cell.
    std::vector<DmxChannelRow> rows(static_cast<std::size_t>(grid_->rowCount()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        rows[static_cast<std::size_t>(row)].defaultValue =
            toStd(grid_->item(row, kValueColumn)->text());
        rows[static_cast<std::size_t>(row)].mnemonic =
            toStd(grid_->item(row, kMnemonicColumn)->text());
    }
    return rows;
}

bool TFDMXDefVal::Controllo_dati()
{
    // Only the first invalid row is reported, in an error box, and OK stops there.
    if (const std::optional<Problem> problem = firstInvalidDmxRow(rows())) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return false;
    }
    return true;
}

void TFDMXDefVal::Btn_OKClick()
{
    if (!Controllo_dati())
        return;
    // The dialog closes only when reportUnlessSaved returns true for the write. Otherwise it stays
    // open with the edits.
    if (context_.reportUnlessSaved(writeDmxDefaultsFile(context_.state.DmxDefaultsFile, rows()),
                                   context_.state.DmxDefaultsFile))
        accept();
}

} // namespace telvan
