#include "editors/DmxDefaultsEditor.h"

#include "app/ButtonPanel.h"
#include "app/ShownText.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "editors/ClipboardKeys.h"
#include "editors/FindBar.h"
#include "editors/FindInTable.h"
#include "editors/FrozenColumnTable.h"
#include "editors/SnapshotStep.h"
#include "editors/TableCsvActions.h"
#include "exchange/CsvTable.h"
#include "lang/AddedTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace telvan {

namespace {

constexpr int kRowHeight = 22;
constexpr int kColumnCount = 3;
constexpr int kChannelColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kMnemonicColumn = 2;
const QColor kFixedColumnColor(0xF0, 0xF0, 0xF0);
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
    for (int column = 0; column < kColumnCount; ++column)
        grid_->setHorizontalHeaderItem(column, new QTableWidgetItem);

    const OkCancelPanel buttons = makeOkCancelPanel(this, [this] { Btn_OKClick(); });
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    undoStack_ = new QUndoStack(this);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (marking_)
            return;
        if (item->column() == kValueColumn)
            markProblems();
        changeRows(rows(), true, item->row() * 4 + item->column()); // a cell edit: one step
    });
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->onCopy = [this] { copyCells(); };
    grid_->onPaste = [this] { pasteCells(); };
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &TFDMXDefVal::showGridMenu);
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence::Undo, [this] { undoStack_->undo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undoStack_->redo(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { undoStack_->redo(); }},
        {QKeySequence::Find, [this] { findBar_->open(); }},
        {QKeySequence(Qt::Key_F3), [this] { findNext(findBar_->text()); }}};
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(key);
        connect(shortcut, &QAction::triggered, this, action);
        addAction(shortcut);
    }
    findBar_ = new FindBar(context_.strings, this);
    connect(findBar_, &FindBar::findNext, this, [this] { findNext(findBar_->text()); });
    connect(findBar_, &FindBar::closed, this, [this] { grid_->setFocus(); });
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(findBar_);
    bodyLayout->addWidget(grid_, 1);
    stackDialogParts(this, title_, body, buttons.panel);
    resize(475, 337);
    Set_Lang();
}

void TFDMXDefVal::Set_Lang()
{
    setWindowTitle(qs(context_.text(Msg::DmxTitle)));
    if (findBar_)
        findBar_->retranslate();
    title_->descriptionLabel()->setText(qs(context_.text(Msg::DmxDescription)));
    ok_->setText(qs(context_.text(Msg::DmxOk)));
    ok_->setToolTip(qs(context_.text(Msg::DmxOkHint)));
    cancel_->setText(qs(context_.text(Msg::DmxCancel)));
    cancel_->setToolTip(qs(context_.text(Msg::DmxCancelHint)));
    for (int column = 0; column < kColumnCount; ++column)
        grid_->horizontalHeaderItem(column)->setText(
            qs(context_.text(nthAfter(Msg::DmxChannelHeader, column))));
    hintGrid_ = {qs(context_.text(Msg::DmxValueColumnHint)),
                 qs(context_.text(Msg::DmxMnemonicColumnHint))};
    // The header hints of the editable columns.
    grid_->horizontalHeaderItem(kValueColumn)->setToolTip(hintGrid_[0]);
    grid_->horizontalHeaderItem(kMnemonicColumn)->setToolTip(hintGrid_[1]);
}

void TFDMXDefVal::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFDMXDefVal::FormShow()
{
    undoStack_->clear();
    const DmxChannelCount count = readDmxChannelCount(context_.state.ParGenFile);
    const DmxDefaultsRead read =
        readDmxDefaultsFile(context_.state.DmxDefaultsFile, count.channels);
    setRows(read.rows);
    context_.reportLoadProblem(count.parGen.status, count.parGen.reason, context_.state.ParGenFile);
    context_.reportLoadProblem(read.status, read.reason, context_.state.DmxDefaultsFile);
}

void TFDMXDefVal::setRows(const std::vector<DmxChannelRow>& rows)
{
    grid_->setUpdatesEnabled(false);
    marking_ = true; // filling the grid is not editing it
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const DmxChannelRow& values = rows[static_cast<std::size_t>(row)];
        auto* channel = new QTableWidgetItem(QString::number(row + 1));
        channel->setFlags(Qt::ItemIsEnabled);
        channel->setBackground(kFixedColumnColor);
        grid_->setItem(row, kChannelColumn, channel);
        grid_->setItem(row, kValueColumn, new QTableWidgetItem(qs(values.defaultValue)));
        grid_->setItem(row, kMnemonicColumn, new QTableWidgetItem(qs(values.mnemonic)));
    }
    grid_->setUpdatesEnabled(true);
    markedRows_.clear();
    marking_ = false;
    markProblems();
    shown_ = rows;
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, kValueColumn);
}

void TFDMXDefVal::changeRows(const std::vector<DmxChannelRow>& rows, bool record, int cell)
{
    if (rows == shown_)
        return;
    std::vector<DmxChannelRow> before = shown_;
    if (rows != this->rows()) {
        const QModelIndex current = grid_->currentIndex();
        setRows(rows);
        grid_->setCurrentIndex(current);
    }
    shown_ = rows;
    if (record)
        undoStack_->push(new SnapshotStep<std::vector<DmxChannelRow>>(
            [this](const std::vector<DmxChannelRow>& shown) { changeRows(shown, false); },
            std::move(before), rows, cell));
}

void TFDMXDefVal::showGridMenu(QPoint position)
{
    showTableMenu(
        grid_, position, context_, *undoStack_, "dmx-defaults.csv",
        [this](const std::filesystem::path& file) { return exportCsvFile(file); },
        [this](const std::filesystem::path& file) { return importCsvFile(file); });
}

bool TFDMXDefVal::exportCsvFile(const std::filesystem::path& file)
{
    return context_.reportUnlessSaved(writeFileAtomically(file, exportDmxCsv(rows())), file);
}

bool TFDMXDefVal::importCsvFile(const std::filesystem::path& file)
{
    const std::size_t channels = static_cast<std::size_t>(grid_->rowCount());
    const std::optional<CsvImport> import =
        askToImport(context_, file, CsvTableKind::Dmx, channels, channels);
    if (!import)
        return false;
    changeRows(dmxRowsFromCsv(*import, rows()), true);
    return true;
}

void TFDMXDefVal::copyCells()
{
    const QRect copied = copiedCells(*grid_);
    if (copied.isEmpty())
        return;
    std::vector<std::vector<std::string>> cells;
    for (int row = copied.top(); row <= copied.bottom(); ++row) {
        cells.emplace_back();
        for (int column = std::max(copied.left(), kValueColumn); column <= copied.right(); ++column)
            cells.back().push_back(toStd(grid_->item(row, column)->text()));
    }
    QApplication::clipboard()->setText(qs(toTabSeparated(cells)));
}

void TFDMXDefVal::pasteCells()
{
    std::vector<std::vector<std::string>> cells =
        fromTabSeparated(toStd(QApplication::clipboard()->text()));
    const QModelIndex current = grid_->currentIndex();
    if (cells.empty() || !current.isValid())
        return;
    // A spreadsheet's header line names the columns: it is no channel.
    std::vector<std::string> names = {kCsvChannelColumn, dmxdefaults::kDefaultValue,
                                      dmxdefaults::kMnemonic};
    for (int column = 0; column < kColumnCount; ++column)
        names.push_back(context_.text(nthAfter(Msg::DmxChannelHeader, column)));
    if (isHeaderLine(cells.front(), names)) {
        cells.erase(cells.begin());
        context_.services.boxes.warning(context_.text(Msg::PasteHeaderSkipped));
        if (cells.empty())
            return;
    }
    const int dropped = current.row() + static_cast<int>(cells.size()) - grid_->rowCount();
    if (dropped > 0 && !context_.services.boxes.question(context_.text(Msg::PasteDropsRows) +
                                                         std::to_string(dropped)))
        return;
    std::vector<DmxChannelRow> changed = rows();
    const int firstColumn = std::max(current.column(), kValueColumn);
    for (std::size_t row = 0; row < cells.size(); ++row) {
        const std::size_t target = static_cast<std::size_t>(current.row()) + row;
        if (target >= changed.size())
            break;
        for (std::size_t cell = 0; cell < cells[row].size(); ++cell) {
            const int column = firstColumn + static_cast<int>(cell);
            if (column == kValueColumn)
                changed[target].defaultValue = cells[row][cell];
            else if (column == kMnemonicColumn)
                changed[target].mnemonic = cells[row][cell];
        }
    }
    changeRows(changed, true);
}

bool TFDMXDefVal::findNext(const QString& text)
{
    CellTable table(kColumnCount, grid_->rowCount() + 1);
    const std::vector<DmxChannelRow> current = rows();
    for (std::size_t row = 0; row < current.size(); ++row) {
        table.set(kValueColumn, static_cast<int>(row) + 1, current[row].defaultValue);
        table.set(kMnemonicColumn, static_cast<int>(row) + 1, current[row].mnemonic);
    }
    const QModelIndex currentCell = grid_->currentIndex();
    const CellPosition from{std::max(currentCell.column(), kValueColumn), currentCell.row() + 1};
    const std::optional<CellPosition> found = findNextCell(table, toStd(text), from, kValueColumn);
    if (!found) {
        findBar_->showResult(FindResult::NotFound);
        return false;
    }
    findBar_->showResult(searchWrapped(from, *found) ? FindResult::Wrapped : FindResult::Found);
    grid_->setCurrentCell(found->row - 1, found->column);
    grid_->scrollToItem(grid_->item(found->row - 1, found->column));
    return true;
}

void TFDMXDefVal::markProblems()
{
    marking_ = true;
    for (int row : markedRows_)
        if (QTableWidgetItem* item = grid_->item(row, kValueColumn)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
        }
    markedRows_.clear();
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
    if (context_.reportUnlessSaved(writeDmxDefaultsFile(context_.state.DmxDefaultsFile, rows()),
                                   context_.state.DmxDefaultsFile))
        accept();
}

// Cancel, Escape and the window's close button: changes are never thrown away unasked.
void TFDMXDefVal::reject()
{
    if (context_.mayCloseWithoutSaving(!undoStack_->isClean(), [this] { Btn_OKClick(); }))
        QDialog::reject();
}

} // namespace telvan
