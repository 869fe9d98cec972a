#include "update/HistoryDialog.h"

#include "base/Text.h"

#include "app/UiText.h"
#include "image/ImagePairWriter.h"
#include "lang/MessageId.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace telvan {

HistoryDialog::HistoryDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context), empty_(new QLabel(this)), table_(new QTableWidget(this)),
      compare_(new QPushButton(this)), openFolder_(new QPushButton(this)),
      close_(new QPushButton(this)), comparison_(new QPlainTextEdit(this))
{
    setObjectName("TFHistory");
    empty_->setObjectName("L_No_Entries");
    table_->setObjectName("SG_History");
    table_->setColumnCount(4);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setColumnWidth(0, 175);
    table_->setColumnWidth(1, 130);
    table_->setColumnWidth(2, 250);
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
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        compare_->setEnabled(selected() != nullptr);
        openFolder_->setEnabled(selected() != nullptr);
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, &HistoryDialog::compareWithCurrent);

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
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers << text(nthAfter(Msg::HistoryColumnTime, column));
    table_->setHorizontalHeaderLabels(headers);
    compare_->setText(text(Msg::HistoryCompare));
    openFolder_->setText(text(Msg::HistoryOpenFolder));
    close_->setText(text(Msg::ProbeClose));
    comparison_->clear();

    archive_ = context_.state.projectOpen() ? listArchive(context_.state.ProjectDir)
                                            : std::vector<ArchiveEntry>();
    empty_->setText(text(Msg::HistoryNoEntries));
    empty_->setVisible(archive_.empty());
    table_->setRowCount(static_cast<int>(archive_.size()));
    for (std::size_t index = 0; index < archive_.size(); ++index) {
        const ArchiveEntry& entry = archive_[index];
        const UpdateManifest& manifest = entry.manifest;
        const QString result =
            entry.damaged()
                ? text(Msg::HistoryDamaged) + qs(describe(*entry.damage, context_.strings))
            : manifest.updaterExitCode
                ? text(Msg::HistoryExitCode) + QString::number(*manifest.updaterExitCode) +
                      text(*manifest.updaterExitCode != 0 ? Msg::HistoryFailed
                                                          : Msg::HistorySucceeded)
                : text(Msg::HistoryNotRecorded);
        const auto shown = [](const std::string& value) {
            return qs(escapeControlCharacters(value));
        };
        const QString cells[] = {
            shown(manifest.timeLocal), shown(manifest.deviceAddress),
            shown(manifest.updateOption) +
                (manifest.readBack ? " + " + text(Msg::UpdateReadBack) : QString()),
            result};
        const bool failed =
            entry.damaged() || (manifest.updaterExitCode && *manifest.updaterExitCode != 0);
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (failed)
                item->setForeground(QColor(0xC0, 0x10, 0x10));
            table_->setItem(static_cast<int>(index), column, item);
        }
    }
    if (!archive_.empty())
        table_->selectRow(0);
    compare_->setEnabled(selected() != nullptr);
    openFolder_->setEnabled(selected() != nullptr);
}

const ArchiveEntry* HistoryDialog::selected() const
{
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(archive_.size()) || table_->selectedItems().isEmpty())
        return nullptr;
    return &archive_[static_cast<std::size_t>(row)];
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
