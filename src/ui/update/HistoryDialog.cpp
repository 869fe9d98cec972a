/*
 * Shows the archived updates of the open configuration in a single-selection table backed by
 * HistoryModel, and the kept evidence entries in a plain table beneath it. Each show reads both
 * lists again from the project directory and sets every text in the current language. It then
 * selects the first entry, which enables Compare and Open Folder. Comparing writes the entry's
 * changes against the current images, or the reason none can be shown, into the read-only
 * comparison box. Open Folder hands the entry's folder to the URL opener and warns when that
 * fails.
 */
#include "update/HistoryDialog.h"

#include "update/HistoryModel.h"

#include "base/Text.h"

#include "app/UiText.h"
#include "base/Paths.h"
#include "image/ImagePairWriter.h"
#include "lang/MessageId.h"
#include "update/Evidence.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace telvan {

// context_ is declared before model_, so context_.strings is already set when the model is built
// from it.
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
    // Whole rows, one at a time and never edited, so selected() sees at most one row.
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    // The first three columns get fixed widths and the last one stretches to take what is left.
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
    // With autoDefault off, none of these buttons becomes the default while focused, so Enter does
    // not press it.
    for (QPushButton* button : {compare_, openFolder_, close_}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(150);
    }
    connect(compare_, &QPushButton::clicked, this, &HistoryDialog::compareWithCurrent);
    connect(openFolder_, &QPushButton::clicked, this, &HistoryDialog::openFolder);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Both buttons follow the selection; they stay disabled while no row is selected.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        compare_->setEnabled(selected() != nullptr);
        openFolder_->setEnabled(selected() != nullptr);
    });
    // A double click runs the same comparison as the Compare button.
    connect(table_, &QTableView::doubleClicked, this, &HistoryDialog::compareWithCurrent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare_);
    buttons->addWidget(openFolder_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    // Stretch factors share the height 3:2:2 among the history table, the comparison box and the
    // evidence table.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(empty_);
    layout->addWidget(table_, 3);
    layout->addLayout(buttons);
    layout->addWidget(comparison_, 2);
    evidenceHeading_ = new QLabel(this);
    // Five columns, matching the five header labels set in fillEvidence.
    evidence_ = new QTableWidget(0, 5, this);
    evidence_->setObjectName("SG_Evidence");
    evidence_->verticalHeader()->hide();
    evidence_->setSelectionBehavior(QAbstractItemView::SelectRows);
    evidence_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    evidence_->setWordWrap(false);
    evidence_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(evidenceHeading_);
    layout->addWidget(evidence_, 2);
    resize(760, 600);
}

void HistoryDialog::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the texts and entries are in place when the window appears.
    FormShow();
    QDialog::showEvent(event);
}

void HistoryDialog::FormShow()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    // The title is the history title, an en dash, then the project name.
    setWindowTitle(text(Msg::HistoryTitle) + " \u2013 " + qs(context_.state.settings.ProjectName));
    model_->retranslate();
    compare_->setText(text(Msg::HistoryCompare));
    openFolder_->setText(text(Msg::HistoryOpenFolder));
    close_->setText(text(Msg::ProbeClose));
    comparison_->clear();

    // With no project open the model gets an empty list, so only the "no entries" label is shown.
    model_->setEntries(context_.state.projectOpen() ? listArchive(context_.state.ProjectDir)
                                                    : std::vector<ArchiveEntry>());
    fillEvidence();
    empty_->setText(text(Msg::HistoryNoEntries));
    empty_->setVisible(model_->rowCount() == 0);
    // Selecting row 0 emits selectionChanged, which enables the buttons.
    if (model_->rowCount() > 0)
        table_->selectRow(0);
    // Repeated here for the empty case: with no rows nothing is selected and no signal comes, so
    // the buttons must be disabled directly.
    compare_->setEnabled(selected() != nullptr);
    openFolder_->setEnabled(selected() != nullptr);
}

void HistoryDialog::fillEvidence()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    evidenceHeading_->setText(text(Msg::EvidenceHeading));
    evidence_->setHorizontalHeaderLabels(
        {text(Msg::EvidenceColumnTime), text(Msg::EvidenceColumnKind),
         text(Msg::EvidenceColumnLine), text(Msg::EvidenceColumnRules),
         text(Msg::EvidenceColumnFailed)});
    const std::vector<EvidenceEntry> entries = context_.state.projectOpen()
                                                   ? listEvidence(context_.state.ProjectDir)
                                                   : std::vector<EvidenceEntry>();
    // Every row is filled again; setItem replaces any item left from the previous show.
    evidence_->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const EvidenceEntry& entry = entries[static_cast<std::size_t>(row)];
        QStringList cells;
        // Evidence that could not be read shows its file name in the time column and the damage
        // text in the line column, leaving the other cells empty.
        if (!entry.evidence) {
            cells = {qs(pathToUtf8(entry.file.filename())), QString(),
                     qs(withValues(context_.text(Msg::EvidenceDamaged), {entry.damaged})),
                     QString(), QString()};
        } else {
            const Evidence& kept = *entry.evidence;
            const std::size_t failed = kept.failedRules();
            // Columns: time, kind (probe or bench title), line, number of rules, number of failed
            // rules.
            cells = {qs(kept.timeLocal),
                     text(kept.kind == EvidenceKind::Probe ? Msg::ProbeTitle : Msg::BenchTitle),
                     qs(kept.line), QString::number(kept.rules.size()), QString::number(failed)};
        }
        for (int column = 0; column < cells.size(); ++column)
            evidence_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    evidence_->resizeColumnsToContents();
    // The heading and the table are hidden when there is no evidence, which includes having no
    // project open.
    evidenceHeading_->setVisible(!entries.empty());
    evidence_->setVisible(!entries.empty());
}

const ArchiveEntry* HistoryDialog::selected() const
{
    // With single selection there is at most one selected row; entryAt gives null for a row the
    // model no longer has.
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->entryAt(rows.front().row());
}

void HistoryDialog::compareWithCurrent()
{
    const ArchiveEntry* entry = selected();
    if (!entry)
        return;
    // A damaged entry shows only its damage description; no comparison is attempted.
    if (entry->damaged()) {
        comparison_->setPlainText(
            qs(context_.text(Msg::HistoryDamaged) + describe(*entry->damage, context_.strings)));
        return;
    }
    const std::optional<EntryChanges> changes =
        changesSince(*entry, context_.state.ProjectDir, context_.strings);
    // No changes value is reported as the entry's images being missing.
    if (!changes) {
        comparison_->setPlainText(qs(context_.text(Msg::HistoryEntryImagesMissing)));
        return;
    }
    // The summary comes first, then one line for each change.
    QStringList lines = {qs(changes->summary)};
    for (const std::string& line : changes->lines)
        lines << qs(line);
    comparison_->setPlainText(lines.join('\n'));
}

void HistoryDialog::openFolder()
{
    // Does nothing without a selection; otherwise the folder goes out as a local file URL, and a
    // refusal is warned about with the folder's path.
    if (const ArchiveEntry* entry = selected())
        if (!context_.services.urlOpener.open(
                toStd(QUrl::fromLocalFile(qpath(entry->folder)).toString())))
            context_.services.boxes.warning(context_.text(Msg::NoFileManager) +
                                            pathToUtf8(entry->folder));
}

} // namespace telvan
