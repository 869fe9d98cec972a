/*
 * Shows every configuration of the site in a table and runs check, build, report, update, ping and
 * CSV export on the entries, keeping the long work off the event loop. Reading, checking and
 * building run through runBeside. Each of their finishing callbacks updates the widgets and joins
 * working_. The update runs on a plain jthread that posts its own progress and its end as queued
 * calls. busy_, set through setBusy, admits one job at a time on working_, while pinging has its
 * own thread and may overlap with one. site_ and reachable_ are aligned by index, and selections
 * and ping answers survive a re-read by matching configuration names.
 */
#include "site/SiteDialog.h"

#include "CommissioningReport.h"
#include "app/AppState.h"
#include "app/Beside.h"
#include "app/UiText.h"
#include "base/FileIo.h"
#include "update/JobFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace telvan {

namespace {

// Columns of the site table in the order rows() builds them: name, address, DMX direction with
// channel count, read and write rules, errors, warnings, images, state since the last update, last
// update, ping.
constexpr int kColumns = 10;
constexpr int kAddressColumn = 1;
constexpr int kPingColumn = 9;
// The results table shows name, address, result and detail.
constexpr int kResultColumns = 4;
const QColor kProblemColour(0xB0, 0x20, 0x20);

// A CSV field, quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& text)
{
    // Plain text passes unchanged. Text holding a separator or quote is wrapped in quotes with
    // each inner quote doubled, so say "hi" becomes "say ""hi""".
    if (!text.contains(QRegularExpression("[,\"\\r\\n]")))
        return text;
    // replace works in place, so the const argument is copied before it is changed.
    return "\"" + QString(text).replace("\"", "\"\"") + "\"";
}

// Every table starts with whole-row selection and no editing. The site table widens both of these
// afterwards.
QTableWidget* readOnlyTable(QWidget* parent, const char* name, int columns)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setColumnCount(columns);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

SiteDialog::SiteDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context), summary_(new QLabel(this)),
      table_(readOnlyTable(this, "SG_Site", kColumns)), problems_(new QPlainTextEdit(this)),
      resultsBox_(new QGroupBox(this)),
      results_(readOnlyTable(resultsBox_, "SG_Site_Results", kResultColumns)),
      progress_(new QLabel(this)), check_(new QPushButton(this)), build_(new QPushButton(this)),
      report_(new QPushButton(this)), update_(new QPushButton(this)), stop_(new QPushButton(this)),
      refresh_(new QPushButton(this)), ping_(new QPushButton(this)), export_(new QPushButton(this)),
      close_(new QPushButton(this))
{
    setObjectName("TFSite");
    summary_->setObjectName("L_Site");
    summary_->setTextFormat(Qt::PlainText);
    // Several rows may be selected, because every action works on all the selected entries.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The device address is edited in place; every other cell is read only.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // itemChanged also fires for cells that the program writes. fillTable and the restore in
    // changeAddress block signals while writing, so only the user's edits reach changeAddress.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kAddressColumn)
            changeAddress(item->row(), item->text());
    });
    problems_->setObjectName("M_Site_Problems");
    problems_->setReadOnly(true);
    problems_->setMaximumHeight(70);
    resultsBox_->setObjectName("GB_Site_Results");
    // The results pane stays hidden until the first results are shown, and it is hidden again when
    // a change of language drops them.
    resultsBox_->hide();
    results_->setWordWrap(false);
    progress_->setObjectName("L_Site_Progress");
    progress_->setTextFormat(Qt::PlainText);
    const std::pair<QPushButton*, const char*> named[] = {
        {check_, "Btn_Check"},   {build_, "Btn_Build"},   {report_, "Btn_Report"},
        {update_, "Btn_Update"}, {stop_, "Btn_Stop"},     {refresh_, "Btn_Refresh"},
        {ping_, "Btn_Ping"},     {export_, "Btn_Export"}, {close_, "Btn_Close"}};
    for (const auto& [button, name] : named) {
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
    }
    // Stop is shown only while an update runs.
    stop_->hide();
    connect(check_, &QPushButton::clicked, this, &SiteDialog::checkSelected);
    connect(build_, &QPushButton::clicked, this, &SiteDialog::buildSelected);
    connect(report_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, report_->text(), qs(pathToUtf8(context_.state.AppDir / "site.pdf")),
            "PDF (*.pdf)");
        // An empty name means the file dialog was cancelled, and nothing is written.
        if (!file.isEmpty())
            reportSelected(pathFromUtf8(file.toStdString()));
    });
    connect(update_, &QPushButton::clicked, this, &SiteDialog::updateSelected);
    connect(stop_, &QPushButton::clicked, this, &SiteDialog::stopAfterThisDevice);
    connect(refresh_, &QPushButton::clicked, this, &SiteDialog::refresh);
    connect(ping_, &QPushButton::clicked, this, &SiteDialog::pingAll);
    connect(export_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, export_->text(), qs(pathToUtf8(context_.state.AppDir / "site.csv")),
            "CSV (*.csv)");
        if (!file.isEmpty())
            exportCsv(pathFromUtf8(file.toStdString()));
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // Calls setBusy with its current value only to re-enable or disable the action buttons, which
    // depend on there being a selection.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { setBusy(busy_); });

    auto* resultsLayout = new QVBoxLayout(resultsBox_);
    resultsLayout->setContentsMargins(4, 4, 4, 4);
    resultsLayout->addWidget(results_);
    connect(results_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { showWholeResult(row); });
    // When both panes grow, the table takes 3 parts and the results 2. Neither pane can be dragged
    // down to nothing.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(table_);
    splitter_->addWidget(resultsBox_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setChildrenCollapsible(false);

    auto* actions = new QHBoxLayout;
    for (QPushButton* button : {check_, build_, report_, update_, stop_})
        actions->addWidget(button);
    actions->addWidget(progress_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh_);
    buttons->addWidget(ping_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(splitter_, 1);
    layout->addWidget(problems_);
    layout->addLayout(actions);
    layout->addLayout(buttons);
    resize(1100, 700);
    // Nothing is selected yet, so the selection-dependent buttons start disabled.
    setBusy(false);
}

void SiteDialog::showEvent(QShowEvent* event)
{
    // Texts are set, and the site is read again, on every showing rather than once in the
    // constructor.
    setTexts();
    refresh();
    QDialog::showEvent(event);
}

void SiteDialog::reject()
{
    // The updater under way keeps running; its end is no longer waited for.
    betweenDevices_.request_stop();
    // Both tokens are requested before the join. endWait_ is the second token that updateInTurn
    // receives.
    endWait_.request_stop();
    // A check, build or refresh takes no stop token, so closing waits for it to end. An update is
    // only waited for up to the point its tokens let it stop.
    joinWorker();
    QDialog::reject();
}

void SiteDialog::joinWorker()
{
    // joinable is false once the thread has been joined or was never started, so a second call,
    // such as a finishing callback after reject, does nothing.
    if (working_.joinable())
        working_.join();
}

void SiteDialog::setTexts()
{
    setWindowTitle(qs(context_.text(Msg::SiteTitle)));
    check_->setText(qs(context_.text(Msg::SiteCheck)));
    build_->setText(qs(context_.text(Msg::SiteBuild)));
    report_->setText(qs(context_.text(Msg::ReportButton)));
    update_->setText(qs(context_.text(Msg::SiteUpdate)));
    stop_->setText(qs(context_.text(Msg::SiteStop)));
    refresh_->setText(qs(context_.text(Msg::SiteRefresh)));
    ping_->setText(qs(context_.text(Msg::SitePingAll)));
    export_->setText(qs(context_.text(Msg::SiteExport)));
    close_->setText(qs(context_.text(Msg::ProbeClose)));
    QStringList headers;
    for (int column = 0; column < kColumns; ++column)
        headers << headerText(column);
    table_->setHorizontalHeaderLabels(headers);
    results_->setHorizontalHeaderLabels({headerText(0), headerText(1),
                                         qs(context_.text(Msg::SiteColumnResult)),
                                         qs(context_.text(Msg::SiteColumnDetail))});
    results_->setToolTip(qs(context_.text(Msg::SiteResultsHint)));
    // resultsLanguage_ is the language showResults recorded for the results now shown.
    if (resultsLanguage_ != context_.state.settings.LanguageName) {
        // Results are worded when they are made; after a change of language they would speak
        // the old one.
        shownResults_.clear();
        results_->setRowCount(0);
        resultsBox_->hide();
    }
}

QString SiteDialog::headerText(int column) const
{
    // Header messages follow each other from SiteColumnName onwards, so column n takes the nth
    // message after it.
    return qs(context_.text(nthAfter(Msg::SiteColumnName, column)));
}

std::vector<QStringList> SiteDialog::rows() const
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    std::vector<QStringList> rows;
    for (std::size_t index = 0; index < site_.entries.size(); ++index) {
        const SiteEntry& entry = site_.entries[index];
        QString last;
        // The last-update cell holds the manifest's local time, followed in brackets by the
        // updater's exit code when one was recorded, e.g. " (2)".
        if (entry.lastUpdate) {
            last = qs(entry.lastUpdate->manifest.timeLocal);
            if (entry.lastUpdate->manifest.updaterExitCode)
                last += " (" + QString::number(*entry.lastUpdate->manifest.updaterExitCode) + ")";
        }
        // An entry with no ping state counts as not pinged and gets an empty ping cell. A state of
        // 1 reads as answering, and any other value as no answer.
        const int reachable = index < reachable_.size() ? reachable_[index] : kNotPinged;
        // The images message is chosen by the images state's position after ImagesMissing. The
        // since-update cell reads never sent when changedSinceUpdate is empty, and changed or as
        // sent otherwise.
        rows.push_back(
            {qs(entry.name), qs(entry.address),
             text(entry.dmxOutput ? Msg::DmxOutputWord : Msg::DmxInputWord) + " " +
                 QString::number(entry.channels),
             QString::number(entry.readRules) + " / " + QString::number(entry.writeRules),
             QString::number(entry.errors), QString::number(entry.warnings),
             text(nthAfter(Msg::ImagesMissing, static_cast<int>(entry.images))),
             text(!entry.changedSinceUpdate   ? Msg::SinceNeverSent
                  : *entry.changedSinceUpdate ? Msg::SinceChanged
                                              : Msg::SinceAsSent),
             last,
             reachable == kNotPinged
                 ? QString()
                 : text(reachable == 1 ? Msg::PingAnswers : Msg::PingNoAnswer)});
    }
    return rows;
}

void SiteDialog::refresh()
{
    // A refresh asked for during another job is dropped. Build and update clear busy_ before they
    // call refresh themselves, so theirs still runs.
    if (busy_)
        return;
    // Selections are kept by name before the table is rebuilt, because rows may move or vanish.
    std::vector<std::string> selected;
    for (const SiteEntry& entry : selectedEntries())
        selected.push_back(entry.name);
    setBusy(true);
    const std::filesystem::path projects = context_.state.ProjectsDir;
    // Shows the folder being read, followed by an ellipsis, until the finishing callback clears
    // it.
    progress_->setText(qs(pathToUtf8(projects)) + " \u2026");
    // The reading thread holds only a copy of the projects path and a reference to the strings,
    // and touches no member of the dialog.
    working_ = runBeside<Site>(
        this, [projects, &strings = context_.strings] { return readSite(projects, strings); },
        [this, selected](Site site) {
            // Joins the finished reader first, so working_ is free for the next job.
            joinWorker();
            // The last ping's answers stay until the next ping, by name.
            std::map<std::string, int> pinged;
            // The answers are keyed by the old entries' names before site_ is replaced. If a new
            // entry now sorts ahead of B, B moves from row 1 to row 2 and keeps its answer.
            for (std::size_t index = 0; index < site_.entries.size() && index < reachable_.size();
                 ++index)
                pinged[site_.entries[index].name] = reachable_[index];
            site_ = std::move(site);
            reachable_.assign(site_.entries.size(), kNotPinged);
            for (std::size_t index = 0; index < site_.entries.size(); ++index)
                if (const auto found = pinged.find(site_.entries[index].name);
                    found != pinged.end())
                    reachable_[index] = found->second;
            fillTable(selected);
            progress_->clear();
            setBusy(false);
            emit refreshed();
        });
}

void SiteDialog::fillTable(const std::vector<std::string>& selectedNames)
{
    // SiteCountOne is used for exactly one entry and SiteCount otherwise. Both are filled in with
    // the count and the projects folder.
    summary_->setText(
        qs(withValues(context_.text(site_.entries.size() == 1 ? Msg::SiteCountOne : Msg::SiteCount),
                      {std::to_string(site_.entries.size()),
                       pathToUtf8(std::filesystem::path(context_.state.ProjectsDir))})));
    const std::vector<QStringList> lines = rows();
    // Blocks itemChanged while the cells are created, so that filling the table is not taken for
    // address edits.
    const QSignalBlocker filling(table_);
    // Clearing first means the only rows left selected are those whose names were selected before.
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(lines.size()));
    const std::set<std::string> selected(selectedNames.begin(), selectedNames.end());
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        const SiteEntry& entry = site_.entries[static_cast<std::size_t>(row)];
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(lines[static_cast<std::size_t>(row)][column]);
            // Only the address cell stays editable, which matches the edit triggers set in the
            // constructor.
            if (column != kAddressColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            else
                item->setToolTip(qs(context_.text(Msg::SiteAddressHint)));
            // A cell turns red for errors above zero, for images that are not current, and for a
            // configuration that has changed since it was last sent.
            if ((column == 4 && entry.errors > 0) ||
                (column == 6 && entry.images != ImagesState::Current) ||
                (column == 7 && entry.changedSinceUpdate.value_or(false)))
                item->setForeground(kProblemColour);
            table_->setItem(row, column, item);
        }
        if (selected.contains(entry.name))
            table_->selectRow(row);
    }
    table_->resizeColumnsToContents();
    QStringList problems;
    for (const SiteProblem& problem : site_.problems)
        problems << qs(siteProblemText(problem, ", ", context_.strings));
    problems_->setPlainText(problems.join("\n"));
    // The problems box is hidden whenever the site reports no problems.
    problems_->setVisible(!problems.isEmpty());
}

void SiteDialog::changeAddress(int row, const QString& typed)
{
    // Rejects a row outside site_.entries.
    if (row < 0 || static_cast<std::size_t>(row) >= site_.entries.size())
        return;
    const SiteEntry& entry = site_.entries[static_cast<std::size_t>(row)];
    // Retyping the stored address, even with spaces around it, does nothing and never reaches
    // setDeviceAddress.
    if (toStd(typed.trimmed()) == entry.address)
        return;
    // A returned string is the refusal text. The cell is then set back to the stored address with
    // signals blocked, so the restore does not count as another edit.
    if (const std::optional<std::string> refused =
            setDeviceAddress(entry.folder, toStd(typed), context_.strings)) {
        context_.services.boxes.error(*refused);
        const QSignalBlocker restoring(table_);
        table_->item(row, kAddressColumn)->setText(qs(entry.address));
        return;
    }
    // The duplicate check and the row read the site again.
    refresh();
}

std::vector<SiteEntry> SiteDialog::selectedEntries() const
{
    // selectedRows follows the order of the selection. Sorting makes the entries come back in
    // table order, and rows beyond site_ are skipped.
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<SiteEntry> entries;
    for (const int row : rows)
        if (row < static_cast<int>(site_.entries.size()))
            entries.push_back(site_.entries[static_cast<std::size_t>(row)]);
    return entries;
}

void SiteDialog::setBusy(bool busy)
{
    busy_ = busy;
    // Check, build, report and update need a selection and no running job. Refresh and export only
    // need no running job. Ping is managed separately in pingAll.
    const bool selected = table_->selectionModel()->hasSelection();
    for (QPushButton* button : {check_, build_, report_, update_})
        button->setEnabled(!busy && selected);
    refresh_->setEnabled(!busy);
    export_->setEnabled(!busy);
}

void SiteDialog::beginResults(const QString& action)
{
    // While the job runs, the title reads the results heading, the action, and the under-way note
    // in brackets. showResults later replaces it without the note.
    resultsBox_->setTitle(qs(context_.text(Msg::SiteResultsTitle)) + ": " + action + " (" +
                          qs(context_.text(Msg::SiteResultsUnderWay)) + ")");
    // Old results are cleared at once, so they are not mistaken for those of the new action.
    shownResults_.clear();
    results_->setRowCount(0);
}

void SiteDialog::showResults(const QString& action, const std::vector<SiteActionResult>& results)
{
    resultsBox_->setTitle(qs(context_.text(Msg::SiteResultsTitle)) + ": " + action);
    shownResults_ = results;
    resultsLanguage_ = context_.state.settings.LanguageName;
    results_->setRowCount(static_cast<int>(results.size()));
    for (int row = 0; row < static_cast<int>(results.size()); ++row) {
        const SiteActionResult& result = results[static_cast<std::size_t>(row)];
        QStringList details;
        for (const std::string& detail : result.details)
            details << qs(detail);
        const QStringList cells = {qs(result.name), qs(result.address), qs(result.result),
                                   details.join("; ")};
        for (int column = 0; column < kResultColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Only the result column of a failed action turns red.
            if (!result.succeeded && column == 2)
                item->setForeground(kProblemColour);
            if (column == 3)
                item->setToolTip(details.join("\n"));
            results_->setItem(row, column, item);
        }
    }
    results_->resizeColumnsToContents();
    resultsBox_->show();
    // The results take the rows they need, up to half the window; the table keeps the rest.
    const int rowsHeight = results_->horizontalHeader()->sizeHint().height() +
                           results_->verticalHeader()->length() + 2 * results_->frameWidth() +
                           results_->horizontalScrollBar()->sizeHint().height() + 40;
    // Before the splitter has been laid out its height is 0, so the dialog's height is used
    // instead.
    const int total = splitter_->height() > 0 ? splitter_->height() : height();
    // With a total of 600 and rows needing 420, each pane gets 300. With rows needing 180, the
    // table keeps 420 and the results get 180.
    const int wanted = std::min(rowsHeight, total / 2);
    splitter_->setSizes({total - wanted, wanted});
}

void SiteDialog::showWholeResult(int row)
{
    // A double click outside the stored results shows nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= shownResults_.size())
        return;
    const SiteActionResult& result = shownResults_[static_cast<std::size_t>(row)];
    // Builds "name (address): result", or just "name: result" when there is no address. Each
    // detail follows on its own line, and any updater output comes after a blank line. Success
    // shows as information and failure as a warning.
    std::string text = result.name + (result.address.empty() ? "" : " (" + result.address + ")") +
                       ": " + result.result;
    for (const std::string& detail : result.details)
        text += "\n" + detail;
    if (!result.updaterOutput.empty())
        text += "\n\n" + context_.text(Msg::SiteUpdaterSaid) + "\n" + result.updaterOutput;
    (result.succeeded ? context_.services.boxes.information(text)
                      : context_.services.boxes.warning(text));
}

void SiteDialog::checkSelected()
{
    // Returns quietly while a job runs or when no row is selected.
    const std::vector<SiteEntry> entries = selectedEntries();
    if (busy_ || entries.empty())
        return;
    setBusy(true);
    beginResults(check_->text());
    working_ = runBeside<std::vector<SiteActionResult>>(
        this,
        [entries, site = site_, &strings = context_.strings] {
            // The worker reads its own copies of the entries and of site_, never the dialog's
            // members.
            std::vector<SiteActionResult> results;
            for (const SiteEntry& entry : entries)
                results.push_back(checkSiteEntry(entry, site, strings));
            return results;
        },
        [this](std::vector<SiteActionResult> results) {
            // Joins the finished checker, so working_ is free before busy_ is cleared.
            joinWorker();
            setBusy(false);
            showResults(check_->text(), results);
            emit actionDone();
        });
}

void SiteDialog::buildSelected()
{
    const std::vector<SiteEntry> entries = selectedEntries();
    if (busy_ || entries.empty())
        return;
    setBusy(true);
    beginResults(build_->text());
    working_ = runBeside<std::vector<SiteActionResult>>(
        this,
        [entries, &strings = context_.strings] {
            std::vector<SiteActionResult> results;
            for (const SiteEntry& entry : entries)
                results.push_back(buildSiteEntry(entry, strings));
            return results;
        },
        [this](std::vector<SiteActionResult> results) {
            joinWorker();
            setBusy(false);
            showResults(build_->text(), results);
            // A build changes the files it reads from, so the site is read again. busy_ was
            // cleared first, so this refresh is not dropped.
            refresh();
            emit actionDone();
        });
}

bool SiteDialog::reportSelected(const std::filesystem::path& pdf)
{
    const std::vector<SiteEntry> entries = selectedEntries();
    if (busy_ || entries.empty())
        return false;
    // The report covers only the selected entries and those site problems that name at least one
    // of them.
    Site chosen;
    chosen.entries = entries;
    for (const SiteProblem& problem : site_.problems)
        if (std::any_of(problem.names.begin(), problem.names.end(), [&](const std::string& name) {
                return std::any_of(entries.begin(), entries.end(),
                                   [&](const SiteEntry& entry) { return entry.name == name; });
            }))
            chosen.problems.push_back(problem);
    // The report is written on the event loop's thread, with a wait cursor shown meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportWrite written = writeSiteReport(
        chosen, pathToUtf8(std::filesystem::path(context_.state.AppDir).filename()), pdf);
    QApplication::restoreOverrideCursor();
    // On failure, the described failure follows the ReportNotWritten text. On success, the PDF is
    // opened through a file URL.
    if (!written.written) {
        context_.services.boxes.error(context_.text(Msg::ReportNotWritten) +
                                      describe(*written.failure, context_.strings));
        return false;
    }
    context_.services.urlOpener.open(toStd(QUrl::fromLocalFile(qs(pathToUtf8(pdf))).toString()));
    return true;
}

void SiteDialog::updateSelected()
{
    const std::vector<SiteEntry> entries = selectedEntries();
    if (busy_ || entries.empty())
        return;
    // What will be sent, and apart what will not, with why.
    std::string sent;
    std::string notSent;
    int sending = 0;
    for (const SiteEntry& entry : entries) {
        // Each entry goes either into the question, with its summary line, or into the not-sent
        // list, with only its first reason.
        const std::vector<std::string> reasons = reasonsNotSent(entry, site_, context_.strings);
        if (reasons.empty()) {
            sent += "\n" + updateQuestionLine(entry, context_.strings);
            ++sending;
        } else {
            notSent += "\n" + entry.name + ": " + reasons.front();
        }
    }
    // With nothing to send, the not-sent reasons are shown as an error and no question is asked.
    if (sending == 0) {
        context_.services.boxes.error(context_.text(Msg::SiteNothingToSend) + notSent);
        return;
    }
    // The question holds the count, the lines to be sent, and the not-sent lines under their own
    // heading when there are any. SiteUpdateQuestionOne is used for exactly one entry.
    const std::string question =
        withValues(
            context_.text(sending == 1 ? Msg::SiteUpdateQuestionOne : Msg::SiteUpdateQuestion),
            {std::to_string(sending)}) +
        "\n" + sent +
        (notSent.empty() ? std::string()
                         : "\n\n" + context_.text(Msg::SiteNotSentHeading) + notSent);
    if (!context_.services.boxes.question(question))
        return;
    setBusy(true);
    // Three dots are removed from the button text to form the action's name.
    beginResults(update_->text().remove("..."));
    stop_->show();
    stop_->setEnabled(true);
    // Fresh stop sources are made for every run. A source that was asked to stop stays stopped, so
    // reusing it would hand updateInTurn tokens that already read as stopped.
    betweenDevices_ = {};
    endWait_ = {};
    const AppState& state = context_.state;
    // Only the configuration is sent. optionName is the message found at kConfigurationOnly's
    // position after UpdateFirmwareAndConfiguration.
    const SiteUpdateSetup setup{.appDir = state.AppDir,
                                .masterDir = state.MasterDir,
                                .updater = updaterProgram(state),
                                .option = kConfigurationOnly,
                                .optionName =
                                    context_.text(nthAfter(Msg::UpdateFirmwareAndConfiguration,
                                                           static_cast<int>(kConfigurationOnly)))};
    // post queues a call onto the dialog's thread. Every widget change the update makes goes
    // through it.
    const auto post = [this](auto call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // Unlike the other jobs, this thread posts its own progress and its own end. It copies the
    // entries, the setup and site_, and holds the two stop tokens.
    working_ = std::jthread([this, post, entries, setup, site = site_,
                             between = betweenDevices_.get_token(),
                             endWait = endWait_.get_token()] {
        const std::vector<SiteActionResult> results = updateInTurn(
            entries, site, setup,
            {context_.services.echoClient, context_.services.programRunner,
             context_.services.clock},
            context_.strings,
            [&](std::size_t index, const UpdateEvent& event) {
                // For the second of three entries, the progress text receives the entry's name, 2,
                // 3 and the step's message, counted from UpdateStepFirst.
                const std::string text = withValues(
                    context_.text(Msg::SiteUpdating),
                    {entries[index].name, std::to_string(index + 1), std::to_string(entries.size()),
                     context_.text(nthAfter(Msg::UpdateStepFirst, static_cast<int>(event.step)))});
                post([this, text] { progress_->setText(qs(text)); });
            },
            between, endWait);
        // The final post is the thread's last act. joinWorker inside it waits only for the lambda
        // to return.
        post([this, results] {
            joinWorker();
            stop_->hide();
            progress_->clear();
            setBusy(false);
            showResults(update_->text().remove("..."), results);
            // The site is read again, so that its columns follow what the update left behind.
            refresh();
            emit actionDone();
        });
    });
}

void SiteDialog::stopAfterThisDevice()
{
    // Only betweenDevices_ is asked to stop here. endWait_ is asked only when the dialog closes.
    betweenDevices_.request_stop();
    stop_->setEnabled(false);
}

void SiteDialog::pingAll()
{
    // One ping round at a time. It has its own thread and button, so it can run while a check,
    // build or update holds working_.
    if (pinging_.joinable())
        return;
    ping_->setEnabled(false);
    // Names are taken now, in ping order, so that each answer can find its row by name later.
    std::vector<std::string> names;
    for (const SiteEntry& entry : site_.entries)
        names.push_back(entry.name);
    for (int row = 0; row < table_->rowCount(); ++row)
        if (QTableWidgetItem* item = table_->item(row, kPingColumn))
            item->setText(qs(context_.text(Msg::SitePinging)));
    table_->resizeColumnToContents(kPingColumn);
    // Each answer is shown as it comes; by name, since the table may be read again meanwhile.
    const auto show = [this, names](std::size_t pingedIndex, bool answers) {
        for (std::size_t index = 0; index < site_.entries.size(); ++index) {
            // Scans every row, so a name that moved after a re-read still gets its answer, and a
            // name that has gone is dropped.
            if (pingedIndex >= names.size() || site_.entries[index].name != names[pingedIndex])
                continue;
            // 1 means an answer and 0 means none. Rows not in this round keep their earlier state.
            reachable_[index] = answers ? 1 : 0;
            if (QTableWidgetItem* item = table_->item(static_cast<int>(index), kPingColumn))
                item->setText(qs(context_.text(answers ? Msg::PingAnswers : Msg::PingNoAnswer)));
        }
        table_->resizeColumnToContents(kPingColumn);
    };
    pinging_ = runBeside<std::vector<bool>>(
        this,
        [this, show, entries = site_.entries] {
            // pingEntries reports each answer through this callback, away from the event loop, so
            // every answer is queued onto the dialog's thread.
            return pingEntries(entries, [this, show](std::size_t index, bool answers) {
                QMetaObject::invokeMethod(
                    this, [show, index, answers] { show(index, answers); }, Qt::QueuedConnection);
            });
        },
        [this, show](std::vector<bool> reachable) {
            // Once the pinging thread is joined, the full returned vector is applied again through
            // the same name matching.
            if (pinging_.joinable())
                pinging_.join();
            ping_->setEnabled(true);
            for (std::size_t index = 0; index < reachable.size(); ++index)
                show(index, reachable[index]);
            emit pinged();
        });
}

bool SiteDialog::exportCsv(const std::filesystem::path& file)
{
    // The export uses the same texts as the table through rows(), so language and ping state match
    // what is on screen.
    QStringList lines;
    QStringList header;
    for (int column = 0; column < kColumns; ++column)
        header << csvField(headerText(column));
    lines << header.join(",");
    for (const QStringList& row : rows()) {
        QStringList fields;
        for (const QString& field : row)
            fields << csvField(field);
        lines << fields.join(",");
    }
    // Every line ends in CR LF, the last one included, and the text is encoded as UTF-8.
    const QByteArray bytes = (lines.join("\r\n") + "\r\n").toUtf8();
    // The file goes through writeFileAtomically, and reportUnlessSaved turns the outcome into the
    // returned bool.
    return context_.reportUnlessSaved(
        writeFileAtomically(
            file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
        file);
}

} // namespace telvan
