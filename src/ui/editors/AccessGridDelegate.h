#pragma once
// Editors of the access table cells: a fixed list for combo-list columns, free text elsewhere.
#include <QStyledItemDelegate>

namespace telvan {

class AccessGridModel;

class AccessGridDelegate : public QStyledItemDelegate
{
public:
    AccessGridDelegate(const AccessGridModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    const AccessGridModel& model_;
};

} // namespace telvan
