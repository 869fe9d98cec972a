#pragma once
// A table whose first column stays in place while the others scroll sideways, as Qt's frozen
// column example does it: a second view over the left edge shows column 0 of the same model.
#include <QTableView>

namespace telvan {

class FrozenColumnTable : public QTableView
{
    Q_OBJECT

public:
    explicit FrozenColumnTable(QWidget* parent);
    ~FrozenColumnTable() override;

    // The view that shows column 0 over the left edge.
    QTableView* frozenView() const { return frozen_; }
    // Shows `model` here and its column 0 in the frozen view, which shares the selection.
    void setModel(QAbstractItemModel* model) override;
    // Column 0 is always in sight: only the other columns scroll.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void placeFrozenView();
    void hideScrollingColumns();

    QTableView* frozen_;
};

} // namespace telvan
