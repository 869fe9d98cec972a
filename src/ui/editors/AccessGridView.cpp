/*
 * Shows an AccessGridModel in a table view with a grid-style interface of its own. That interface
 * counts row 0 as the header row, so grid row n is model row n - 1. It also counts displayed
 * columns, which skip hidden ones, and it turns those into logical model columns and back. Row
 * height is fixed and the vertical header is hidden. Column widths start from the column layout
 * and can be fitted to their texts. The Enter key, both in the grid and when it ends a cell
 * editor, goes to the onKeyPress callback. Copy and paste keys go to onCopy and onPaste.
 */
#include "editors/AccessGridView.h"

#include "app/UiText.h"
#include "editors/AccessGridDelegate.h"
#include "editors/AccessGridModel.h"
#include "editors/ClipboardKeys.h"
#include "editors/GridCommands.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace telvan {

namespace {
// The height of every row and of the horizontal header.
constexpr int kRowHeight = 22;
}

AccessGridView::AccessGridView(AccessGridModel& model, QWidget* parent)
    : QTableView(parent), model_(model)
{
    setModel(&model);
    setItemDelegate(new AccessGridDelegate(model, this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Starting widths come from each column's layout; the user can then drag them.
    for (int column = 0; column < model.columnCount(); ++column)
        setColumnWidth(column, model.column(column).width);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    // A click in the row number column selects the whole row.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Column 0 holds the row numbers, so a click there selects the whole row.
        if (index.column() == 0)
            selectRow(index.row());
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        if (onHeaderDoubleClick)
            onHeaderDoubleClick(column);
    });
}

int AccessGridView::RowCount() const
{
    // The header row counts as grid row 0, so this is one more than the model's rows.
    return model_.rowCount() + 1;
}

int AccessGridView::ColCount() const
{
    // Only the columns that are shown count.
    return model_.columnCount() - NumHiddenColumns();
}

int AccessGridView::NumHiddenColumns() const
{
    int hidden = 0;
    for (int column = 0; column < model_.columnCount(); ++column)
        hidden += isColumnHidden(column) ? 1 : 0;
    return hidden;
}

std::string AccessGridView::cell(int column, int row) const
{
    // Row 0 gives the header text of the column.
    if (row == 0)
        return toStd(model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    // The edit role gives the stored text, not the text as displayed.
    return toStd(model_.index(row - 1, column).data(Qt::EditRole).toString());
}

void AccessGridView::setCell(int column, int row, const std::string& text)
{
    // The header row is not editable, so writes to row 0 are dropped.
    if (row > 0)
        model_.setCell(column, row, text);
}

int AccessGridView::logicalColumn(int displayed) const
{
    // Walks the columns, skipping hidden ones: with column 2 hidden, displayed column 2 is logical
    // column 3. A number past the last shown column gives -1.
    for (int column = 0, shown = 0; column < model_.columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        if (shown++ == displayed)
            return column;
    }
    return -1;
}

int AccessGridView::currentColumn() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return 0;
    // This is the inverse of logicalColumn: the number of shown columns before the current one.
    // With column 1 hidden and the cursor in logical column 3, the result is 2.
    int displayed = 0;
    for (int column = 0; column < current.column(); ++column)
        displayed += isColumnHidden(column) ? 0 : 1;
    return displayed;
}

int AccessGridView::currentRow() const
{
    const QModelIndex current = currentIndex();
    // Returns the grid row, so 0 means no cell is current.
    return current.isValid() ? current.row() + 1 : 0;
}

void AccessGridView::setCurrentCell(int displayedColumn, int row)
{
    const int column = logicalColumn(displayedColumn);
    if (column >= 0 && row > 0)
        setCurrentIndex(model_.index(row - 1, column));
}

EditorKind AccessGridView::editorKind(int column) const
{
    // A column outside the layout is treated as a plain text column.
    return column >= 0 && column < model_.columnCount() ? model_.column(column).kind
                                                        : EditorKind::edNormal;
}

void AccessGridView::autoSizeColumn(int column)
{
    // The widest text of the column, its header included, plus only what the cell frame takes.
    const QFontMetrics metrics(font());
    // The header is measured with the header's font and the cells with the view's font, since the
    // two may differ.
    int widest = QFontMetrics(horizontalHeader()->font())
                     .horizontalAdvance(
                         model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int row = 0; row < model_.rowCount(); ++row)
        widest = std::max(widest,
                          metrics.horizontalAdvance(model_.index(row, column).data().toString()));
    // The margin on both sides plus one pixel each, so a margin of 2 adds 6 pixels.
    const int frame = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    setColumnWidth(column, widest + frame);
}

void AccessGridView::beginBulkChange()
{
    model_.beginBulkChange();
}

void AccessGridView::endBulkChange()
{
    model_.endBulkChange();
}

void AccessGridView::keyPressEvent(QKeyEvent* event)
{
    if (takeClipboardKey(event, onCopy, onPaste))
        return;
    // The callback may set the key to 0 to take the Enter key for itself. Any other value lets the
    // view handle the key as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onKeyPress) {
        char16_t key = kEnterKey;
        onKeyPress(key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void AccessGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate closes an editor with SubmitModelCache only for Enter: it then counts as the
    // Enter key of the grid, once.
    if (hint != QAbstractItemDelegate::SubmitModelCache || !onKeyPress) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    char16_t key = kEnterKey;
    onKeyPress(key);
}

} // namespace telvan
