/*
 * Shows an ImportPreview as a modal window and records how the user answered it: the text on top,
 * then a read-only grid filled from rows with the marked cells coloured and explained in tool
 * tips, then one button per choice. Each choice button stores its ImportChoice and accepts. Cancel
 * rejects and leaves choice() at Cancel, so the caller reads choice() after exec().
 */
#include "app/ImportPreviewDialog.h"

#include "app/UiText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace telvan {

namespace {
// The colour the editors give a cell the checks refuse.
const QColor kRefusedCell(0xFF, 0xC8, 0xC8);
// Counts newline characters: text with fewer than ten goes into a label, and text with ten or more
// goes into a scrolling box capped at ten lines' height.
constexpr int kLinesAsALabel = 10;
} // namespace

ImportPreviewDialog::ImportPreviewDialog(const ImportPreview& preview, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ImportPreview");
    setWindowTitle(qs(preview.title));
    auto* layout = new QVBoxLayout(this);
    // A long list of refusals scrolls above the grid instead of pushing it off the screen.
    if (std::count(preview.text.begin(), preview.text.end(), '\n') < kLinesAsALabel) {
        auto* text = new QLabel(qs(preview.text));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    } else {
        auto* text = new QPlainTextEdit(qs(preview.text));
        text->setReadOnly(true);
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * kLinesAsALabel);
        layout->addWidget(text);
    }

    // The grid's size comes from rows and headings. Cells a row lacks stay without an item, and
    // cells beyond the last heading are not shown.
    grid_ = new QTableWidget(static_cast<int>(preview.rows.size()),
                             static_cast<int>(preview.headings.size()));
    grid_->setObjectName("ImportRows");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headings;
    for (const std::string& heading : preview.headings)
        headings << qs(heading);
    grid_->setHorizontalHeaderLabels(headings);
    QStringList rowHeadings;
    for (const std::string& heading : preview.rowHeadings)
        rowHeadings << qs(heading);
    grid_->setVerticalHeaderLabels(rowHeadings);
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const std::vector<std::string>& cells = preview.rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < grid_->columnCount(); ++column)
            if (static_cast<std::size_t>(column) < cells.size())
                grid_->setItem(row, column,
                               new QTableWidgetItem(qs(cells[static_cast<std::size_t>(column)])));
    }
    for (const ImportPreview::MarkedCell& mark : preview.marked) {
        QTableWidgetItem* item = grid_->item(mark.row, mark.column);
        // A mark can fall on a cell that its row left empty; an item is made for it so that the
        // colour and the tool tip still show.
        if (!item) {
            item = new QTableWidgetItem;
            grid_->setItem(mark.row, mark.column, item);
        }
        item->setBackground(kRefusedCell);
        // Black text goes with the light background so that it stays readable whatever text colour
        // the palette has.
        item->setForeground(Qt::black);
        item->setToolTip(qs(mark.reason));
    }
    grid_->resizeColumnsToContents();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);

    auto* buttons = new QDialogButtonBox;
    const auto addButton = [&](const std::string& label, bool enabled, ImportChoice choice,
                               const char* name) {
        // Every choice button has the accept role; its slot sets choice_ before accept(), so
        // exec() returns Accepted with the choice already stored.
        QPushButton* button = buttons->addButton(qs(label), QDialogButtonBox::AcceptRole);
        button->setObjectName(name);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            choice_ = choice;
            accept();
        });
        return button;
    };
    QPushButton* replace =
        addButton(preview.replaceLabel, preview.canReplace, ImportChoice::Replace, "Replace");
    // An empty appendLabel leaves out the Append button entirely, while canAppend false only greys
    // it.
    if (!preview.appendLabel.empty())
        addButton(preview.appendLabel, preview.canAppend, ImportChoice::Append, "Append");
    QPushButton* cancel = buttons->addButton(qs(preview.cancelLabel), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    (preview.canReplace ? replace : cancel)->setDefault(true);
    layout->addWidget(buttons);
    resize(900, 480);
}

} // namespace telvan
