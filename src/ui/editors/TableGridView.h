#pragma once
// The grid of a table editor: the row number (or channel) column stays in place while the others
// scroll sideways; an EditorGrid for the shared row commands.
#include "editors/EditorGrid.h"
#include "editors/FrozenColumnTable.h"

#include <functional>

namespace telvan {

class TableGridModel;

class TableGridView : public FrozenColumnTable, public EditorGrid
{
    Q_OBJECT

public:
    TableGridView(TableGridModel& model, QWidget* parent);

    TableGridModel& gridModel() const { return model_; }

    int RowCount() const override;
    int ColCount() const override;
    int NumHiddenColumns() const override;
    std::string cell(int column, int row) const override;
    void setCell(int column, int row, const std::string& text) override;
    int currentColumn() const override;
    int currentRow() const override;
    void setCurrentCell(int displayedColumn, int row) override;
    EditorKind editorKind(int column) const override;
    // The logical column of the `displayed`-th shown column; -1 when there is none.
    int logicalColumn(int displayed) const;
    void autoSizeColumn(int column) override;
    void insertRowAt(int row) override;
    void removeRowAt(int row) override;
    void beginBulkChange() override;
    void endBulkChange() override;

    // Called with the Enter key before the grid handles it; setting the key to 0 swallows it.
    std::function<void(char16_t& key)> onKeyPress;
    // Called with the logical column of a double-clicked header.
    std::function<void(int column)> onHeaderDoubleClick;
    // Called for the copy and paste keys (Ctrl+C, Ctrl+V) in place of the view's own handling.
    std::function<void()> onCopy;
    std::function<void()> onPaste;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void keepingTheCursor(const std::function<void()>& moveRows);
    // Each column at its own width, or wider where its heading needs it.
    void fitHeaders();

    TableGridModel& model_;
};

} // namespace telvan
