#pragma once
// Editors of the access table cells: a fixed list for combo-list columns, free text elsewhere.
#include <QStyledItemDelegate>

namespace telvan {

class TableGridModel;

class TableGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TableGridDelegate(const TableGridModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Enter in an open editor commits it and closes it once, asking the view for its Enter
    // move; the key goes no further, so the view never sees it a second time.
    bool eventFilter(QObject* object, QEvent* event) override;
    // Cells a problem points at get a frame in its severity's colour over the column colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    const TableGridModel& model_;
};

} // namespace telvan
