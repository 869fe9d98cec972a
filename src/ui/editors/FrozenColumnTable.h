#pragma once
// A table whose first column stays in place while the others scroll sideways, as Qt's frozen
// column example does it: a second view over the left edge shows column 0 of the same model.
#include <QTableView>
#include <QTableWidget>

#include <functional>

namespace telvan {

class FrozenColumnTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit FrozenColumnTable(QWidget* parent);
    ~FrozenColumnTable() override;

    // The view that shows column 0 over the left edge.
    QTableView* frozenView() const { return frozen_; }

    // Called for the copy and paste keys (Ctrl+C, Ctrl+V) in place of the view's own handling.
    std::function<void()> onCopy;
    std::function<void()> onPaste;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void placeFrozenView();
    void hideScrollingColumns();

    QTableView* frozen_;
};

} // namespace telvan
