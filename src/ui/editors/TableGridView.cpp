/*
 * Shows a TableGridModel in a grid whose first column stays in place, and answers the EditorGrid
 * calls in grid rows and displayed columns. Grid row 0 is the header and grid row r is model row r
 * − 1; displayed columns skip the hidden ones, and logicalColumn maps them back. Row inserts and
 * removals go to the model's row commands, and the cursor is put back afterwards. Bulk changes
 * pass straight through to the model. Enter reaches onKeyPress first, both as a key and when the
 * delegate closes an editor, and the clipboard keys go to onCopy and onPaste.
 */
#include "editors/TableGridView.h"

#include "app/UiText.h"
#include "editors/ClipboardKeys.h"
#include "editors/GridCommands.h"
#include "editors/TableGridDelegate.h"
#include "editors/TableGridModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace telvan {

namespace {
// Height of every row and of the header; the vertical header keeps rows at this size.
constexpr int kRowHeight = 22;
}

TableGridView::TableGridView(TableGridModel& model, QWidget* parent)
    : FrozenColumnTable(parent), model_(model)
{
    setModel(&model);
    setItemDelegate(new TableGridDelegate(model, this));
    // The frozen column is drawn by its own view, so that view needs its own delegate too.
    frozenView()->setItemDelegate(new TableGridDelegate(model, frozenView()));
    // Hidden because column 0 already numbers the rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    fitHeaders();
    // In another language a heading may be longer: its column widens to show it whole.
    connect(&model, &QAbstractItemModel::headerDataChanged, this, [this] { fitHeaders(); });
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    // A click in the row number column selects the whole row.
    for (QTableView* view : {static_cast<QTableView*>(this), frozenView()})
        connect(view, &QTableView::clicked, this, [this](const QModelIndex& index) {
            // Column 0 is the frozen column, so its clicks can come from frozenView() as well as
            // from the main view; both are connected.
            if (index.column() == 0)
                selectRow(index.row());
        });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        if (onHeaderDoubleClick)
            onHeaderDoubleClick(column);
    });
}

int TableGridView::RowCount() const
{
    // One more than the model because of the header row: 30 model rows give 31 grid rows.
    return model_.rowCount() + 1;
}

int TableGridView::ColCount() const
{
    // Counts only the shown columns: 8 columns with 2 hidden give 6.
    return model_.columnCount() - NumHiddenColumns();
}

int TableGridView::NumHiddenColumns() const
{
    int hidden = 0;
    for (int column = 0; column < model_.columnCount(); ++column)
        hidden += isColumnHidden(column) ? 1 : 0;
    return hidden;
}

std::string TableGridView::cell(int column, int row) const
{
    // Grid row 0 gives the heading text. Other rows give the model's edit text, not its display
    // text.
    if (row == 0)
        return toStd(model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return toStd(model_.index(row - 1, column).data(Qt::EditRole).toString());
}

void TableGridView::setCell(int column, int row, const std::string& text)
{
    // Grid row 0, the header, can't be written. The model's setCell takes the grid row unchanged.
    if (row > 0)
        model_.setCell(column, row, text);
}

int TableGridView::logicalColumn(int displayed) const
{
    // shown counts only the visible columns. For example, with column 1 hidden, displayed column 1
    // maps to logical column 2.
    for (int column = 0, shown = 0; column < model_.columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        if (shown++ == displayed)
            return column;
    }
    return -1;
}

int TableGridView::currentColumn() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return 0;
    // Counts the shown columns left of the current one, the inverse of logicalColumn. For example,
    // current logical column 2 with column 1 hidden gives 1.
    int displayed = 0;
    for (int column = 0; column < current.column(); ++column)
        displayed += isColumnHidden(column) ? 0 : 1;
    return displayed;
}

int TableGridView::currentRow() const
{
    const QModelIndex current = currentIndex();
    // The cursor's grid row, or 0 (the header row) when there is no cursor.
    return current.isValid() ? current.row() + 1 : 0;
}

void TableGridView::setCurrentCell(int displayedColumn, int row)
{
    const int column = logicalColumn(displayedColumn);
    // The header row is ignored, and so is a displayed column past the last shown one.
    if (column >= 0 && row > 0)
        setCurrentIndex(model_.index(row - 1, column));
}

EditorKind TableGridView::editorKind(int column) const
{
    // The column here is logical; one out of range falls back to the plain editor.
    return column >= 0 && column < model_.columnCount() ? model_.column(column).kind
                                                        : EditorKind::edNormal;
}

void TableGridView::fitHeaders()
{
    const QFontMetrics metrics(horizontalHeader()->font());
    // The header margin on each side plus 2 pixels on each side: a margin of 4 gives a frame of
    // 12.
    const int frame = 2 * (style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2);
    for (int column = 0; column < model_.columnCount(); ++column) {
        const int heading =
            metrics.horizontalAdvance(
                model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) +
            frame;
        // A column is never made narrower than its own width. For example, a width of 60 and a
        // heading of 70 + 12 give 82.
        setColumnWidth(column, std::max(model_.column(column).width, heading));
    }
}

void TableGridView::autoSizeColumn(int column)
{
    // The widest text of the column, its header included, plus only what the cell frame takes.
    const QFontMetrics metrics(font());
    // The heading is measured in the header's font, and the cells in the view's font.
    int widest = QFontMetrics(horizontalHeader()->font())
                     .horizontalAdvance(
                         model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int row = 0; row < model_.rowCount(); ++row)
        widest = std::max(widest,
                          metrics.horizontalAdvance(model_.index(row, column).data().toString()));
    const int frame = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    setColumnWidth(column, widest + frame);
}

void TableGridView::insertRowAt(int row)
{
    // Converts a grid row to a model row: a row inserted at grid row 5 goes in at model row 4.
    keepingTheCursor([&] { model_.insertRows(row - 1, 1); });
}

void TableGridView::removeRowAt(int row)
{
    keepingTheCursor([&] { model_.removeRows(row - 1, 1); });
}

// The cursor stays on the row and column it was on: the view would follow the moved rows.
void TableGridView::keepingTheCursor(const std::function<void()>& moveRows)
{
    // Only the row and column numbers are used again: the index is rebuilt from them after the
    // move instead of the old index being reused.
    const QModelIndex current = currentIndex();
    moveRows();
    if (current.isValid())
        setCurrentIndex(model_.index(current.row(), current.column()));
}

void TableGridView::beginBulkChange()
{
    // Passes through so that the many setCell calls of a row command reach the views and the undo
    // stack as one change.
    model_.beginBulkChange();
}

void TableGridView::endBulkChange()
{
    model_.endBulkChange();
}

void TableGridView::keyPressEvent(QKeyEvent* event)
{
    // When takeClipboardKey reports the key as taken, the view does nothing more with it.
    if (takeClipboardKey(event, onCopy, onPaste))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onKeyPress) {
        // onKeyPress may set the key to 0 to swallow Enter. Any other value lets the base view
        // handle Enter as well.
        char16_t key = kEnterKey;
        onKeyPress(key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    FrozenColumnTable::keyPressEvent(event);
}

void TableGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate closes an editor with SubmitModelCache only for Enter: it then counts as the
    // Enter key of the grid, once.
    if (hint != QAbstractItemDelegate::SubmitModelCache || !onKeyPress) {
        FrozenColumnTable::closeEditor(editor, hint);
        return;
    }
    // NoHint keeps the base view from acting on the Enter hint itself. onKeyPress then gets
    // exactly one Enter, and the key value it leaves is not read.
    FrozenColumnTable::closeEditor(editor, QAbstractItemDelegate::NoHint);
    char16_t key = kEnterKey;
    onKeyPress(key);
}

} // namespace telvan
