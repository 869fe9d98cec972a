/*
 * Presents a CellTable as a Qt table model and records its edits for undo. Grid row r shows table
 * row r + 1, so the table's row 0 is never shown; column 0 holds the row numbers and is read-only.
 * When an undo stack is set, each change stores the touched rows before and after in a RowsStep.
 * Changes between beginBulkChange and endBulkChange, which may nest, become one step and one
 * dataChanged. Inserting and removing rows keep the row count fixed, and marks keyed by grid row
 * and column feed tooltips and the delegate's frames.
 */
#include "editors/TableGridModel.h"

#include "app/ShownText.h"
#include "app/UiText.h"

#include <QColor>
#include <QUndoStack>

namespace telvan {

namespace {

// One user action of a table editor: the rows it changed, before and after. The change is made
// when the step is pushed, so its first redo does nothing. Typing in one cell again and again is
// one step: undo takes the cell back to what it held before the first.
class RowsStep : public QUndoCommand
{
public:
    RowsStep(TableGridModel& model, TableGridModel::Rows before, TableGridModel::Rows after,
             int cell)
        : model_(model), before_(std::move(before)), after_(std::move(after)), cell_(cell)
    {}
    // Undo puts back the rows as they were before the first merged edit.
    void undo() override { model_.restoreRows(before_); }
    void redo() override
    {
        // QUndoStack::push calls redo once, when the change is already in the table, so that first
        // call is skipped.
        if (!first_)
            model_.restoreRows(after_);
        first_ = false;
    }
    // Cell edits share id 1, so the stack offers them to each other for merging; -1 keeps row
    // moves and bulk changes from merging.
    int id() const override { return cell_ >= 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const RowsStep*>(other);
        // Only a further edit of the same cell of the same model merges. The cell number is row
        // times columnCount plus column, so row 2, column 3 of 5 columns is 13. The merged step
        // keeps the first before and takes the latest after.
        if (!next || next->cell_ != cell_ || &next->model_ != &model_)
            return false;
        after_ = next->after_;
        return true;
    }

private:
    TableGridModel& model_;
    TableGridModel::Rows before_;
    TableGridModel::Rows after_;
    int cell_;
    bool first_ = true;
};

} // namespace

TableGridModel::TableGridModel(std::span<const TableColumn> columns, CellTable blank,
                               const LangStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(blank)), columns_(columns), strings_(strings)
{}

void TableGridModel::setTable(CellTable table)
{
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int TableGridModel::rowCount(const QModelIndex& parent) const
{
    // Table row 0 is no grid row: a table of 11 rows shows 10, and an empty table shows none.
    return parent.isValid() ? 0 : std::max(0, table_.rows() - 1);
}

int TableGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TableColumn& layout = column(index.column());
    // Grid row r reads table row r + 1.
    const std::string& text = table_.at(index.column(), index.row() + 1);
    const bool checkBox = layout.kind == EditorKind::edDataCheckBox;
    switch (role) {
    case Qt::DisplayRole:
        // Check-box columns show only the box, with no text.
        return checkBox ? QVariant() : QVariant(shownText(text));
    case Qt::EditRole:
        return qs(text);
    case Qt::CheckStateRole:
        // Only Y is checked; any other text shows as unchecked.
        return checkBox ? QVariant(text == "Y" ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
        // A colour of 0 leaves the default background.
        return layout.colour != 0 ? QVariant(QColor::fromRgb(layout.colour)) : QVariant();
    case Qt::ToolTipRole:
        if (const CellMark* mark = markAt(index.row(), index.column()))
            return mark->text();
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignCenter) : QVariant();
    default:
        return {};
    }
}

bool TableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (role != Qt::CheckStateRole && role != Qt::EditRole)
        return false;
    // A check state turns into Y or N; edited text is taken as it stands.
    const QString text = role == Qt::EditRole                           ? value.toString()
                         : value.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("Y")
                                                                        : QStringLiteral("N");
    // Setting the text a cell already holds pushes no step, so it cannot break a run of merged
    // typing.
    if (table_.at(index.column(), index.row() + 1) == toStd(text))
        return true;
    // Only the touched row is copied, and only when a step will be pushed: there is an undo stack
    // and no bulk change is open.
    const bool recorded = undoStack_ && bulkDepth_ == 0;
    const Rows before = recorded ? rowsOf(table_, index.row() + 1, index.row() + 1) : Rows();
    table_.set(index.column(), index.row() + 1, toStd(text));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (recorded) {
        Rows after = rowsOf(table_, index.row() + 1, index.row() + 1);
        // The cell number ties repeated typing in this one cell into one step.
        undoStack_->push(new RowsStep(*this, before, std::move(after),
                                      index.row() * columnCount() + index.column()));
    }
    return true;
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Column 0 is the row number: it can be selected but never edited.
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Check-box cells are toggled, not typed into.
    if (column(index.column()).kind == EditorKind::edDataCheckBox)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TableGridModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // row must be an existing grid row, so rows cannot be added after the last one.
    if (parent.isValid() || row < 0 || row >= rowCount() || count <= 0)
        return false;
    // The row count stays fixed, so as many rows drop off the bottom as go in. With 10 rows,
    // inserting 3 at row 8 clamps to 2, drops grid rows 8 and 9, then inserts 2 blank rows at 8.
    count = std::min(count, rowCount() - row);
    // The whole table is copied only when this call will push a step of its own.
    CellTable before = undoStack_ && bulkDepth_ == 0 ? table_ : CellTable();
    const int pushedOut = rowCount() - count;
    beginRemoveRows({}, pushedOut, rowCount() - 1);
    table_.eraseRows(pushedOut + 1, count);
    endRemoveRows();
    beginInsertRows({}, row, row + count - 1);
    table_.insertRows(row + 1, count);
    endInsertRows();
    renumberFrom(row);
    rowsMoved(row, std::move(before));
    return true;
}

bool TableGridModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount() || count <= 0)
        return false;
    // Removed rows are made up with blank ones at the end. Removing 2 of 10 at row 3 leaves rows 3
    // to 7 holding what was in 5 to 9, and rows 8 and 9 blank.
    count = std::min(count, rowCount() - row);
    CellTable before = undoStack_ && bulkDepth_ == 0 ? table_ : CellTable();
    beginRemoveRows({}, row, row + count - 1);
    table_.eraseRows(row + 1, count);
    endRemoveRows();
    // rowCount is already lower here, so the blank rows are announced at the new end.
    beginInsertRows({}, rowCount(), rowCount() + count - 1);
    table_.insertRows(table_.rows(), count);
    endInsertRows();
    renumberFrom(row);
    rowsMoved(row, std::move(before));
    return true;
}

void TableGridModel::renumberFrom(int from)
{
    // Column 0 gets one-based numbers: grid row r holds r + 1.
    for (int row = from; row < rowCount(); ++row)
        table_.set(0, row + 1, std::to_string(row + 1));
    if (bulkDepth_ > 0)
        return; // told with the rest of the bulk change
    emit dataChanged(index(from, 0), index(rowCount() - 1, 0), {Qt::DisplayRole, Qt::EditRole});
}

void TableGridModel::rowsMoved(int first, CellTable before)
{
    if (bulkDepth_ > 0) {
        // In a bulk change the range runs to the last row, since every row below first has moved.
        firstChanged_ = std::min(firstChanged_, first);
        lastChanged_ = rowCount() - 1;
    } else if (undoStack_) {
        // Outside a bulk change, the step covers table rows from first + 1 to the last.
        recordStep(before, first + 1, rowCount());
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TableColumn& layout = column(section);
    if (role == Qt::DisplayRole)
        return qs(strings_[layout.header]);
    // A tooltip shows only for columns with a hint; 0 means none.
    if (role == Qt::ToolTipRole && layout.hint != 0)
        return qs(strings_[layout.hint]);
    return {};
}

// gridRow is a table row, one more than the grid row it shows in.
void TableGridModel::setCell(int column, int gridRow, const std::string& text)
{
    // Outside a bulk change with an undo stack, the call wraps itself in one, so single cells are
    // recorded the same way as many; the inner call finds bulkDepth_ at 1.
    if (bulkDepth_ == 0 && undoStack_) {
        beginBulkChange();
        setCell(column, gridRow, text);
        endBulkChange();
        return;
    }
    table_.set(column, gridRow, text);
    if (bulkDepth_ > 0) {
        // The range is kept in grid rows.
        firstChanged_ = std::min(firstChanged_, gridRow - 1);
        lastChanged_ = std::max(lastChanged_, gridRow - 1);
        return;
    }
    const QModelIndex changed = index(gridRow - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
}

void TableGridModel::beginBulkChange()
{
    // Only the outermost begin resets the range to empty, first past last, and copies the table
    // for the step.
    if (bulkDepth_++ == 0) {
        firstChanged_ = rowCount();
        lastChanged_ = -1;
        if (undoStack_)
            bulkBefore_ = table_;
    }
}

void TableGridModel::endBulkChange()
{
    // Inner ends only count down. A bulk change that touched nothing emits nothing and pushes
    // nothing.
    if (--bulkDepth_ > 0 || firstChanged_ > lastChanged_)
        return;
    // One signal covers every column of the touched rows.
    emit dataChanged(index(firstChanged_, 0), index(lastChanged_, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (undoStack_) {
        // The range is turned back into table rows for the step.
        recordStep(bulkBefore_, firstChanged_ + 1, lastChanged_ + 1);
        bulkBefore_ = CellTable();
    }
}

void TableGridModel::replaceTable(CellTable table)
{
    // The whole new table becomes one step that covers every one of its rows.
    CellTable before = undoStack_ ? table_ : CellTable();
    setTable(std::move(table));
    if (undoStack_)
        recordStep(before, 1, rowCount());
}

TableGridModel::Rows TableGridModel::rowsOf(const CellTable& table, int first, int last) const
{
    // Cells are flattened row by row, with every column including column 0; rows 2 to 3 of a
    // 3-column table give 6 cells.
    Rows rows{.first = first, .cells = {}};
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < table.columns(); ++column)
            rows.cells.push_back(table.at(column, row));
    return rows;
}

void TableGridModel::recordStep(const CellTable& before, int first, int last, int cell)
{
    Rows was = rowsOf(before, first, last);
    Rows is = rowsOf(table_, first, last);
    // A change that ended where it began, such as pasting the same text, leaves no step.
    if (was == is)
        return;
    undoStack_->push(new RowsStep(*this, std::move(was), std::move(is), cell));
}

void TableGridModel::restoreRows(const Rows& rows)
{
    // The cell list carries no column count, so it is divided by the table's current one.
    const int columns = table_.columns();
    if (columns == 0 || rows.cells.empty())
        return;
    const int count = static_cast<int>(rows.cells.size()) / columns;
    // Cells are written straight to the table, not through setCell, so restoring pushes no new
    // step.
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < columns; ++column)
            table_.set(column, rows.first + row,
                       rows.cells[static_cast<std::size_t>(row * columns + column)]);
    // Table rows first to first + count - 1 are grid rows first - 1 to first + count - 2, so first
    // 4 with 2 rows repaints grid rows 3 and 4.
    emit dataChanged(index(rows.first - 1, 0), index(rows.first + count - 2, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
}

void TableGridModel::setMarks(std::map<std::pair<int, int>, CellMark> marks)
{
    // Clearing marks when there are none skips a repaint of the whole grid.
    if (marks.empty() && marks_.empty())
        return;
    marks_ = std::move(marks);
    // Marks can sit on any cell, so the whole grid is told its tooltips changed; this also
    // repaints the delegate's frames.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ToolTipRole});
}

QString TableGridModel::CellMark::text() const
{
    QString text;
    // Each problem of the cell takes its own line.
    for (const Problem& problem : problems)
        text += (text.isEmpty() ? "" : "\n") + qs(describe(problem, *strings));
    return text;
}

const TableGridModel::CellMark* TableGridModel::markAt(int row, int column) const
{
    const auto found = marks_.find({row, column});
    return found == marks_.end() ? nullptr : &found->second;
}

void TableGridModel::retranslate()
{
    // Headers are read from strings_ each time they are asked for, so telling the view they
    // changed shows them in the new language.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace telvan
