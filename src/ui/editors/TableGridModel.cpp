#include "editors/TableGridModel.h"

#include "app/ShownText.h"
#include "app/UiText.h"
#include "editors/SnapshotStep.h"

#include <QColor>
#include <QUndoStack>

namespace telvan {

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
    const std::string& text = table_.at(index.column(), index.row() + 1);
    const bool checkBox = layout.kind == EditorKind::edDataCheckBox;
    switch (role) {
    case Qt::DisplayRole:
        return checkBox ? QVariant() : QVariant(shownText(text));
    case Qt::EditRole:
        return qs(text);
    case Qt::CheckStateRole:
        return checkBox ? QVariant(text == "Y" ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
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
    const QString text = role == Qt::EditRole                           ? value.toString()
                         : value.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("Y")
                                                                        : QStringLiteral("N");
    if (table_.at(index.column(), index.row() + 1) == toStd(text))
        return true;
    CellTable before = undoStack_ && bulkDepth_ == 0 ? table_ : CellTable();
    table_.set(index.column(), index.row() + 1, toStd(text));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (undoStack_ && bulkDepth_ == 0)
        recordStep(std::move(before), index.row() * columnCount() + index.column());
    return true;
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column(index.column()).kind == EditorKind::edDataCheckBox)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TableGridModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount() || count <= 0)
        return false;
    count = std::min(count, rowCount() - row);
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
    count = std::min(count, rowCount() - row);
    CellTable before = undoStack_ && bulkDepth_ == 0 ? table_ : CellTable();
    beginRemoveRows({}, row, row + count - 1);
    table_.eraseRows(row + 1, count);
    endRemoveRows();
    beginInsertRows({}, rowCount(), rowCount() + count - 1);
    table_.insertRows(table_.rows(), count);
    endInsertRows();
    renumberFrom(row);
    rowsMoved(row, std::move(before));
    return true;
}

void TableGridModel::renumberFrom(int from)
{
    for (int row = from; row < rowCount(); ++row)
        table_.set(0, row + 1, std::to_string(row + 1));
    if (bulkDepth_ > 0)
        return; // told with the rest of the bulk change
    emit dataChanged(index(from, 0), index(rowCount() - 1, 0), {Qt::DisplayRole, Qt::EditRole});
}

void TableGridModel::rowsMoved(int first, CellTable before)
{
    if (bulkDepth_ > 0) {
        firstChanged_ = std::min(firstChanged_, first);
        lastChanged_ = rowCount() - 1;
    } else if (undoStack_) {
        recordStep(std::move(before));
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TableColumn& layout = column(section);
    if (role == Qt::DisplayRole)
        return qs(strings_[layout.header]);
    if (role == Qt::ToolTipRole && layout.hint != 0)
        return qs(strings_[layout.hint]);
    return {};
}

void TableGridModel::setCell(int column, int gridRow, const std::string& text)
{
    if (bulkDepth_ == 0 && undoStack_) {
        beginBulkChange();
        setCell(column, gridRow, text);
        endBulkChange();
        return;
    }
    table_.set(column, gridRow, text);
    if (bulkDepth_ > 0) {
        firstChanged_ = std::min(firstChanged_, gridRow - 1);
        lastChanged_ = std::max(lastChanged_, gridRow - 1);
        return;
    }
    const QModelIndex changed = index(gridRow - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
}

void TableGridModel::beginBulkChange()
{
    if (bulkDepth_++ == 0) {
        firstChanged_ = rowCount();
        lastChanged_ = -1;
        if (undoStack_)
            bulkBefore_ = table_;
    }
}

void TableGridModel::endBulkChange()
{
    if (--bulkDepth_ > 0 || firstChanged_ > lastChanged_)
        return;
    emit dataChanged(index(firstChanged_, 0), index(lastChanged_, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    if (undoStack_)
        recordStep(std::move(bulkBefore_));
}

void TableGridModel::replaceTable(CellTable table)
{
    CellTable before = table_;
    setTable(std::move(table));
    if (undoStack_)
        recordStep(std::move(before));
}

void TableGridModel::recordStep(CellTable before, int cell)
{
    if (before == table_)
        return;
    undoStack_->push(new SnapshotStep<CellTable>(
        [this](const CellTable& table) { restoreTable(table); }, std::move(before), table_, cell));
}

void TableGridModel::setMarks(std::map<std::pair<int, int>, CellMark> marks)
{
    if (marks.empty() && marks_.empty())
        return;
    marks_ = std::move(marks);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ToolTipRole});
}

QString TableGridModel::CellMark::text() const
{
    QString text;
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
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace telvan
