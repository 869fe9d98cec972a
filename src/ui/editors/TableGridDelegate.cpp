/*
 * Supplies the grid's cell editors and paints problem frames on cells. Combo-list columns get a
 * QComboBox of the column's items, filled by setEditorData and written back by setModelData; other
 * columns use the default editor. Marks are read from the model given at construction, which must
 * outlive the delegate.
 */
#include "editors/TableGridDelegate.h"

#include "app/UiText.h"
#include "editors/TableGridModel.h"
#include "files/AccessColumns.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>

namespace telvan {

TableGridDelegate::TableGridDelegate(const TableGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{}

QWidget* TableGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const TableColumn& column = model_.column(index.column());
    // Every column other than combo lists gets the default editor.
    if (column.kind != EditorKind::edComboList)
        return QStyledItemDelegate::createEditor(parent, option, index);
    // createEditor is const while commitData is a signal, so the connection below emits it through
    // a const_cast pointer.
    auto* list = new QComboBox(parent);
    // At most 20 items show before the list scrolls.
    list->setMaxVisibleItems(20);
    QStringList items;
    for (const std::string& item : columnItems(column.items))
        items << qs(item);
    list->addItems(items);
    // A value picked from the list is the cell's at once: Escape after it keeps it.
    connect(list, &QComboBox::activated, this,
            [self = const_cast<TableGridDelegate*>(this), list] { emit self->commitData(list); });
    return list;
}

void TableGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* list = qobject_cast<QComboBox*>(editor);
    if (!list) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // A text from the file that is not an item, in another letter case say, stays choosable.
    const QString text = index.data(Qt::EditRole).toString();
    // MatchFixedString matches without regard to letter case, so YES finds the item Yes.
    int item = list->findText(text, Qt::MatchFixedString);
    // An empty text with no matching item leaves the list with nothing current.
    if (item < 0 && !text.isEmpty()) {
        list->insertItem(0, text);
        item = 0;
    }
    list->setCurrentIndex(item);
}

void TableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const TableGridModel::CellMark* mark = model_.markAt(index.row(), index.column());
    if (!mark)
        return;
    // Error, warning and any other severity each get their own colour.
    const QColor colour = mark->severity == Severity::Error     ? QColor(0xD0, 0x10, 0x10)
                          : mark->severity == Severity::Warning ? QColor(0xE0, 0x80, 0x00)
                                                                : QColor(0x30, 0x70, 0xC0);
    // save and restore keep this pen from leaking into the painting of later cells.
    painter->save();
    painter->setPen(QPen(colour, 2));
    // The frame is inset by one pixel so the two-pixel pen stays within the cell.
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
}

bool TableGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TableGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    auto* list = qobject_cast<QComboBox*>(editor);
    if (!list) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // With no current item the cell is left unchanged, so an empty cell opened and closed stays
    // empty.
    if (list->currentIndex() >= 0)
        model->setData(index, list->currentText(), Qt::EditRole);
}

} // namespace telvan
