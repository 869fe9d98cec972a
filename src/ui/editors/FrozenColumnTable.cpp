/*
 * A table view with a second view laid over its left edge, which takes no focus and shows only
 * column 0 of the same model with the same selection model. Signal connections made in the
 * constructor keep column 0's width, the row heights and the vertical scrolling in step. setModel
 * hides the other columns in the overlay, and this is done again after each column insertion or
 * model reset. placeFrozenView sizes the overlay to the main column 0 whenever that width or the
 * table's size changes.
 */
#include "editors/FrozenColumnTable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace telvan {

FrozenColumnTable::FrozenColumnTable(QWidget* parent)
    : QTableView(parent), frozen_(new QTableView(this))
{
    frozen_->setObjectName("FrozenChannelColumn");
    // The overlay takes neither focus nor edits, so keys and editing stay with the main table.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setStyleSheet("QTableView { border: none; border-right: 1px solid #A0A0A0; }");
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    // Puts the scrolling viewport below the overlay so that column 0 is drawn on top.
    viewport()->stackUnder(frozen_);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (column == 0) {
                    frozen_->setColumnWidth(0, width);
                    placeFrozenView();
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { frozen_->setRowHeight(row, height); });
    // Vertical scrolling goes both ways: scrolling either view moves the other to the same value.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    frozen_->show();
}

void FrozenColumnTable::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    connect(model, &QAbstractItemModel::columnsInserted, this,
            &FrozenColumnTable::hideScrollingColumns);
    connect(model, &QAbstractItemModel::modelReset, this, &FrozenColumnTable::hideScrollingColumns);
    hideScrollingColumns();
}

// The model and the headers go before this table does, and signal on their way.
FrozenColumnTable::~FrozenColumnTable()
{
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    disconnect(horizontalHeader(), nullptr, this, nullptr);
    disconnect(verticalHeader(), nullptr, this, nullptr);
}

void FrozenColumnTable::hideScrollingColumns()
{
    for (int column = 1; column < model()->columnCount(); ++column)
        frozen_->setColumnHidden(column, true);
    frozen_->setColumnWidth(0, columnWidth(0));
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    placeFrozenView();
}

void FrozenColumnTable::placeFrozenView()
{
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // In this table's coordinates the overlay starts right of the row header and inside the frame,
    // and it is tall enough for the column header plus the viewport.
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + horizontalHeader()->height());
}

void FrozenColumnTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFrozenView();
}

// A cell moved to from the right must not end up under the frozen column.
QModelIndex FrozenColumnTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Example: with the overlay 60 wide and the new cell's left edge at x 20 in the viewport, the
    // scroll bar moves by 20 − 60 = −40. That brings the cell's edge to the overlay's right
    // border.
    if (action == MoveLeft && current.column() > 0 &&
        visualRect(current).topLeft().x() < frozen_->columnWidth(0)) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        visualRect(current).topLeft().x() -
                                        frozen_->columnWidth(0));
    }
    return current;
}

void FrozenColumnTable::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // An index in column 0 scrolls nothing, not even vertically.
    if (index.column() > 0)
        QTableView::scrollTo(index, hint);
}

} // namespace telvan
