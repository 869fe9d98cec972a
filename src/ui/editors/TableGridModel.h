#pragma once
// The Qt model of a table editor's grid: one table of the Modbus access table editor, or the
// DMX defaults. The table keeps its number of rows: a row inserted pushes the last one out, a row
// removed leaves a blank one at the end.
#include "files/CellTable.h"
#include "files/TableColumn.h"
#include "lang/Problem.h"
#include "lang/TextTable.h"

#include <QAbstractTableModel>

class QUndoStack;

#include <map>
#include <span>
#include <string>
#include <vector>

namespace telvan {

// Model row r shows grid row r + 1: the grid's header row is the view's header. Column 0 numbers
// the rows.
class TableGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Starts with `blank`, which has a cell for each of `columns`.
    TableGridModel(std::span<const TableColumn> columns, CellTable blank,
                   const LangStrings& strings, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Row commands, each one step of the undo stack (or part of the running bulk change).
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::span<const TableColumn> columns() const { return columns_; }
    const TableColumn& column(int logical) const
    {
        return columns_[static_cast<std::size_t>(logical)];
    }
    const CellTable& table() const { return table_; }
    // Replaces the whole table, telling the views once.
    void setTable(CellTable table);
    // Sets one cell by grid row and logical column, telling the views; inside a bulk change the
    // views are told once, when it ends.
    void setCell(int column, int gridRow, const std::string& text);
    // Brackets the many cell changes of a row command: the views see one ranged change, and
    // the undo stack one step.
    void beginBulkChange();
    void endBulkChange();
    // Where edits are recorded as steps that can be undone; none by default.
    void setUndoStack(QUndoStack* stack) { undoStack_ = stack; }
    // Replaces the whole table as one step that can be undone (an import).
    void replaceTable(CellTable table);

    // Whole grid rows from `first` on, every column: what an undo step keeps of a change.
    struct Rows
    {
        int first = 0;
        std::vector<std::string> cells;
        bool operator==(const Rows&) const = default;
    };
    // Puts rows back as an undo step does, telling the views of those rows only.
    void restoreRows(const Rows& rows);
    // The header texts changed with the language.
    void retranslate();

    // A cell problems point at: the worst severity there and the problems, worded only when a
    // tooltip asks (a full table has hundreds, and the marks are made anew after every edit).
    struct CellMark
    {
        Severity severity = Severity::Information;
        std::vector<Problem> problems;
        const LangStrings* strings = nullptr;

        QString text() const;
    };
    // Replaces the marks, keyed by model row and logical column, telling the views once.
    void setMarks(std::map<std::pair<int, int>, CellMark> marks);
    const CellMark* markAt(int row, int column) const;

private:
    Rows rowsOf(const CellTable& table, int first, int last) const;
    // Records grid rows `first` to `last`, as `before` held them and as they are now, as one
    // undo step. `cell` names the one cell a typed edit changed, so that typing in it again is
    // the same step; -1 for other changes.
    void recordStep(const CellTable& before, int first, int last, int cell = -1);
    // Numbers column 0 from model row `from` on, after rows moved.
    void renumberFrom(int from);
    // Notes model rows `first` to the end as changed by the running bulk change, or records the
    // step of a change made outside one.
    void rowsMoved(int first, CellTable before);

    CellTable table_;
    std::map<std::pair<int, int>, CellMark> marks_;
    QUndoStack* undoStack_ = nullptr;
    CellTable bulkBefore_;
    int bulkDepth_ = 0;
    // The model rows changed in the running bulk change; first > last while none.
    int firstChanged_ = 0;
    int lastChanged_ = -1;
    std::span<const TableColumn> columns_;
    const LangStrings& strings_;
};

} // namespace telvan
