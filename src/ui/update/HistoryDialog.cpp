#include "update/HistoryDialog.h"

#include "update/HistoryModel.h"

#include "base/Text.h"

#include "app/UiText.h"
#include "image/ImagePairWriter.h"
#include "lang/MessageId.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace telvan {

HistoryDialog::HistoryDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context), model_(new HistoryModel(context_.strings, this)),
      empty_(new QLabel(this)), table_(new QTableView(this)), compare_(new QPushButton(this)),
      openFolder_(new QPushButton(this)), close_(new QPushButton(this)),
      comparison_(new QPlainTextEdit(this))
{
    setObjectName("TFHistory");
    empty_->setObjectName("L_No_Entries");
    table_->setObjectName("SG_History");
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setColumnWidth(0, 190);
    table_->setColumnWidth(1, 105);
    table_->setColumnWidth(2, 262);
    table_->horizontalHeader()->setStretchLastSection(true);
    compare_->setObjectName("Btn_Compare");
    openFolder_->setObjectName("Btn_Open_Folder");
    close_->setObjectName("Btn_Close");
    comparison_->setObjectName("M_Comparison");
    comparison_->setReadOnly(true);
    comparison_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    for (QPushButton* button : {compare_, openFolder_, close_}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(150);
    }
    connect(compare_, &QPushButton::clicked, this, &HistoryDialog::compareWithCurrent);
    connect(openFolder_, &QPushButton::clicked, this, &HistoryDialog::openFolder);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        compare_->setEnabled(selected() != nullptr);
        openFolder_->setEnabled(selected() != nullptr);
    });
    connect(table_, &QTableView::doubleClicked, this, &HistoryDialog::compareWithCurrent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare_);
    buttons->addWidget(openFolder_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(empty_);
    layout->addWidget(table_, 3);
    layout->addLayout(buttons);
    layout->addWidget(comparison_, 2);
    resize(760, 480);
}

void HistoryDialog::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void HistoryDialog::FormShow()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::HistoryTitle) + " \u2013 " + qs(context_.state.settings.ProjectName));
    model_->retranslate();
    compare_->setText(text(Msg::HistoryCompare));
    openFolder_->setText(text(Msg::HistoryOpenFolder));
    close_->setText(text(Msg::ProbeClose));
    comparison_->clear();

    model_->setEntries(context_.state.projectOpen() ? listArchive(context_.state.ProjectDir)
                                                    : std::vector<ArchiveEntry>());
    empty_->setText(text(Msg::HistoryNoEntries));
    empty_->setVisible(model_->rowCount() == 0);
    if (model_->rowCount() > 0)
        table_->selectRow(0);
    compare_->setEnabled(selected() != nullptr);
    openFolder_->setEnabled(selected() != nullptr);
}

const ArchiveEntry* HistoryDialog::selected() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->entryAt(rows.front().row());
}

void HistoryDialog::compareWithCurrent()
{
    const ArchiveEntry* entry = selected();
    if (!entry)
        return;
    if (entry->damaged()) {
        comparison_->setPlainText(
            qs(context_.text(Msg::HistoryDamaged) + describe(*entry->damage, context_.strings)));
        return;
    }
    const std::optional<EntryChanges> changes =
        changesSince(*entry, context_.state.ProjectDir, context_.strings);
    if (!changes) {
        comparison_->setPlainText(qs(context_.text(Msg::HistoryEntryImagesMissing)));
        return;
    }
    QStringList lines = {qs(changes->summary)};
    for (const std::string& line : changes->lines)
        lines << qs(line);
    comparison_->setPlainText(lines.join('\n'));
}

void HistoryDialog::openFolder()
{
    if (const ArchiveEntry* entry = selected())
        if (!context_.services.urlOpener.open(
                toStd(QUrl::fromLocalFile(qpath(entry->folder)).toString())))
            context_.services.boxes.warning(context_.text(Msg::NoFileManager) +
                                            pathToUtf8(entry->folder));
}

} // namespace telvan
