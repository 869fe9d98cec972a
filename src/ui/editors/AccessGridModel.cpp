/*
 * Exposes one access table to Qt views and keeps undo steps for its edits. Table row 0 holds the
 * column headers, which the view shows as its header, so model row r is table row r + 1
 * throughout. Edits arrive through setData from the view or through setCell from the editor's
 * commands. When an undo stack is set, each change outside a bulk change becomes one snapshot step
 * holding the whole table before and after. Between beginBulkChange and endBulkChange, which may
 * nest, setCell only widens the range of changed rows, so the outermost end emits one dataChanged
 * and records one step. Problem marks set from outside are shown as cell tool tips.
 */
#include "editors/AccessGridModel.h"

#include "app/ShownText.h"
#include "app/UiText.h"
#include "editors/ModbusAccessFile.h"
#include "editors/SnapshotStep.h"

#include <QColor>
#include <QUndoStack>

namespace telvan {

// Starts from the blank table of its kind, with the column layout that belongs to that kind.
AccessGridModel::AccessGridModel(AccessTableKind kind, const LangStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), table_(blankAccessTable(kind)), columns_(accessColumns(kind)),
      strings_(strings)
{}

// Loading goes through here and records no undo step; replaceTable is the variant that can be
// undone.
void AccessGridModel::setTable(CellTable table)
{
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int AccessGridModel::rowCount(const QModelIndex& parent) const
{
    // One row fewer than the table because its header row is not a model row. With max, a table
    // with no rows gives 0 rather than -1.
    return parent.isValid() ? 0 : std::max(0, table_.rows() - 1);
}

int AccessGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant AccessGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AccessColumn& layout = column(index.column());
    // Model row 0 reads table row 1.
    const std::string& text = table_.at(index.column(), index.row() + 1);
    const bool checkBox = layout.kind == EditorKind::edDataCheckBox;
    switch (role) {
    case Qt::DisplayRole:
        // Check-box columns show no text, only their check state.
        return checkBox ? QVariant() : QVariant(shownText(text));
    case Qt::EditRole:
        return qs(text);
    case Qt::CheckStateRole:
        // Only the text "Y" shows as ticked; any other text, the empty one included, shows as
        // unticked.
        return checkBox ? QVariant(text == "Y" ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
        // A colour of 0 in the column layout means the default background.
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

bool AccessGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (role != Qt::CheckStateRole && role != Qt::EditRole)
        return false;
    // Text edits store the editor's text, while ticking stores "Y" and unticking stores "N", the
    // same texts data() reads back.
    const QString text = role == Qt::EditRole                           ? value.toString()
                         : value.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("Y")
                                                                        : QStringLiteral("N");
    // Setting the text the cell already holds, such as ticking a box that is already ticked,
    // reports success but sends no signal and records no step.
    if (table_.at(index.column(), index.row() + 1) == toStd(text))
        return true;
    // The whole table is copied only when a step will follow. Inside a bulk change, bulkBefore_
    // already holds the snapshot taken at its start.
    CellTable before = undoStack_ && bulkDepth_ == 0 ? table_ : CellTable();
    table_.set(index.column(), index.row() + 1, toStd(text));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (undoStack_ && bulkDepth_ == 0)
        recordStep(std::move(before), index.row() * columnCount() + index.column());
    return true;
}

Qt::ItemFlags AccessGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The row number column can be selected but not edited.
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column(index.column()).kind == EditorKind::edDataCheckBox)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant AccessGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const AccessColumn& layout = column(section);
    if (role == Qt::DisplayRole)
        return qs(strings_[layout.header]);
    // A hint of 0 means the column has no header tool tip.
    if (role == Qt::ToolTipRole && layout.hint != 0)
        return qs(strings_[layout.hint]);
    return {};
}

void AccessGridModel::setCell(int column, int gridRow, const std::string& text)
{
    // With an undo stack and no bulk change open, a single setCell wraps itself in a one-cell bulk
    // change so that it still records its step. The inner call then runs with bulkDepth_ at 1.
    if (bulkDepth_ == 0 && undoStack_) {
        beginBulkChange();
        setCell(column, gridRow, text);
        endBulkChange();
        return;
    }
    table_.set(column, gridRow, text);
    if (bulkDepth_ > 0) {
        // Grid rows count the header row, so grid row 5 is widened into the range as model row 4.
        firstChanged_ = std::min(firstChanged_, gridRow - 1);
        lastChanged_ = std::max(lastChanged_, gridRow - 1);
        return;
    }
    const QModelIndex changed = index(gridRow - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
}

void AccessGridModel::beginBulkChange()
{
    // Only the outermost begin resets the range. First set to rowCount and last set to -1 makes
    // the range empty, so an end with no setCell in between emits nothing.
    if (bulkDepth_++ == 0) {
        firstChanged_ = rowCount();
        lastChanged_ = -1;
        if (undoStack_)
            bulkBefore_ = table_;
    }
}

void AccessGridModel::endBulkChange()
{
    // Nested ends return at once. An outermost end that changed no row sends no signal and records
    // no step.
    if (--bulkDepth_ > 0 || firstChanged_ > lastChanged_)
        return;
    // One signal covers every column of the changed rows, from the first changed row to the last.
    emit dataChanged(index(firstChanged_, 0), index(lastChanged_, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (undoStack_)
        recordStep(std::move(bulkBefore_));
}

void AccessGridModel::replaceTable(CellTable table)
{
    // The old table is copied before setTable moves the new one in.
    CellTable before = table_;
    setTable(std::move(table));
    if (undoStack_)
        recordStep(std::move(before));
}

void AccessGridModel::recordStep(CellTable before, int cell)
{
    // A change that left every cell as it was, such as a paste of identical texts, adds nothing to
    // the undo stack.
    if (before == table_)
        return;
    // The step restores snapshots through restoreTable on undo and redo, with the table before and
    // the table as it is now.
    undoStack_->push(new SnapshotStep<CellTable>(
        [this](const CellTable& table) { restoreTable(table); }, std::move(before), table_, cell));
}

void AccessGridModel::setMarks(std::map<std::pair<int, int>, CellMark> marks)
{
    // Going from no marks to no marks sends no signal.
    if (marks.empty() && marks_.empty())
        return;
    marks_ = std::move(marks);
    // The signal spans every cell but names only ToolTipRole, so listeners can tell a change of
    // marks from a change of texts.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ToolTipRole});
}

QString AccessGridModel::CellMark::text() const
{
    QString text;
    // Each problem of the cell takes one line of the tool tip, in the order stored.
    for (const Problem& problem : problems)
        text += (text.isEmpty() ? "" : "\n") + qs(describe(problem, *strings));
    return text;
}

const AccessGridModel::CellMark* AccessGridModel::markAt(int row, int column) const
{
    const auto found = marks_.find({row, column});
    // Null when the cell has no mark; data() then gives no tool tip.
    return found == marks_.end() ? nullptr : &found->second;
}

void AccessGridModel::retranslate()
{
    // The header texts are looked up again from the strings on their next paint.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace telvan
