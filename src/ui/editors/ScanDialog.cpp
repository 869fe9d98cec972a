/*
 * Lets the user choose an endpoint, a list of slave ids, a per-answer timeout and whether to try
 * only the project's line, then runs runScan on a std::jthread. The worker posts each find, each
 * progress step and the final run back with queued invokeMethod calls, so the table, progress bar
 * and summary are touched only on the dialog's thread. scanDone joins the thread, restores the
 * controls and, when a configuration was given, reads the finds against the slaves its rules name.
 * Stop and close both act through the thread's stop token.
 */
#include "editors/ScanDialog.h"

#include "app/UiText.h"
#include "bus/ProbeReport.h"
#include "bus/ScanExpectation.h"
#include "editors/RunButtons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace telvan {

namespace {

// These are column indexes into results_, and kColumns is their count.
enum Column { kSlave, kLine, kAnswered, kTime, kRules, kColumns };

// Result cells are read-only, so a double-click activates a slave instead of editing the cell.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

ScanDialog::ScanDialog(const LangStrings& strings, SerialLine projectLine,
                       std::function<Configuration()> configuration, QWidget* parent)
    : QDialog(parent), strings_(strings), projectLine_(projectLine),
      configuration_(std::move(configuration)), lineChoice_(new LineChoice(strings, this)),
      ids_(new QLineEdit(this)), projectLineOnly_(new QCheckBox(this)),
      timeout_(new QSpinBox(this)), start_(new QPushButton(this)), stop_(new QPushButton(this)),
      close_(new QPushButton(this)), progress_(new QProgressBar(this)),
      results_(new QTableWidget(this)), summary_(new QLabel(this))
{
    setObjectName("TFScan");
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    setWindowTitle(text(Msg::ScanTitle));
    ids_->setObjectName("E_Ids");
    ids_->setText("1-247");
    projectLineOnly_->setObjectName("CB_Project_Line");
    projectLineOnly_->setText(text(Msg::ScanProjectLineOnly) + " (" +
                              qs(serialLineText(projectLine_, strings_)) + ")");
    timeout_->setObjectName("SE_Timeout");
    timeout_->setRange(1, 10000);
    timeout_->setValue(50);
    // The project-line option applies only to a serial choice and is locked during a scan. It is
    // re-run on scanEnded because setRunning leaves this box alone.
    const auto followChoice = [this] {
        projectLineOnly_->setEnabled(lineChoice_->kind() == LineChoice::Kind::Serial && !running_);
    };
    connect(lineChoice_, &LineChoice::choiceChanged, this, followChoice);
    connect(this, &ScanDialog::scanEnded, this, followChoice);

    setUpRunButtons(this, strings_, start_, stop_, close_);
    start_->setDefault(true);
    progress_->setObjectName("PB_Scan");
    progress_->setValue(0);

    results_->setObjectName("SG_Found");
    results_->setColumnCount(kColumns);
    // The slave and time headers reuse the probe table's column texts, picked by their offset
    // after ProbeColumnRow.
    results_->setHorizontalHeaderLabels({text(nthAfter(Msg::ProbeColumnRow, 1)),
                                         text(Msg::ScanLineColumn), text(Msg::ScanAnsweredColumn),
                                         text(nthAfter(Msg::ProbeColumnRow, 6)),
                                         text(Msg::ScanRulesColumn)});
    // Without a configuration function there are no rules to show, so that column is hidden.
    results_->setColumnHidden(kRules, !configuration_);
    // Reads the slave id back from the row's first cell. It does nothing without a handler or
    // without a cell.
    connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (onSlaveActivated && results_->item(row, kSlave))
            onSlaveActivated(results_->item(row, kSlave)->text().toInt());
    });
    results_->verticalHeader()->hide();
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setColumnWidth(kSlave, 60);
    results_->setColumnWidth(kLine, 230);
    results_->setColumnWidth(kAnswered, 320);
    results_->setColumnWidth(kTime, 80);
    results_->horizontalHeader()->setStretchLastSection(true);
    summary_->setObjectName("L_Summary");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);

    auto* where = new QGridLayout;
    // The checkbox sits in column 2 of the first row of LineChoice's own grid, beside the serial
    // choice.
    lineChoice_->grid()->addWidget(projectLineOnly_, 0, 2);
    where->addWidget(lineChoice_, 0, 0, 3, 2);
    where->addWidget(new QLabel(text(Msg::ScanIds), this), 3, 0);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(ids_, 1);
    numbers->addWidget(new QLabel(text(Msg::ScanTimeout), this));
    numbers->addWidget(timeout_);
    where->addLayout(numbers, 3, 1);
    where->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(progress_, 1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(where);
    layout->addLayout(buttons);
    layout->addWidget(results_, 1);
    layout->addWidget(summary_);
    // Sets the idle enabled states before the first followChoice call.
    setRunning(false);
    followChoice();
    resize(900, 520);
}

// Asks the scan to stop. The jthread then joins when worker_ is destroyed, which happens before
// the child widgets go.
ScanDialog::~ScanDialog()
{
    worker_.request_stop();
}

void ScanDialog::start()
{
    // A second Start during a scan is ignored.
    if (running_)
        return;
    // When scanIdsOf rejects the text, the summary shows the label with accepted forms and the
    // scan does not start.
    const std::optional<std::vector<int>> ids = scanIdsOf(ids_->text().toStdString());
    if (!ids) {
        summary_->setText(qs(strings_[Msg::ScanIds]) + " 1-247, 1,5,10-20");
        ids_->setFocus();
        return;
    }
    const std::optional<ProbeEndpoint> chosen = lineChoice_->endpoint();
    // With no usable endpoint, the problem is shown and focus goes to the TCP address or the port
    // box, depending on the chosen kind.
    if (!chosen) {
        summary_->setText(lineChoice_->problem());
        (lineChoice_->kind() == LineChoice::Kind::Tcp
             ? static_cast<QWidget*>(lineChoice_->tcpAddress())
             : static_cast<QWidget*>(lineChoice_->portBox()))
            ->setFocus();
        return;
    }
    const ProbeEndpoint endpoint = *chosen;
    // Either the project's line alone, or every line setting that scanLineSettings derives from
    // it.
    const std::vector<SerialLine> lines = projectLineOnly_->isChecked()
                                              ? std::vector<SerialLine>{projectLine_}
                                              : scanLineSettings(projectLine_);
    results_->setRowCount(0);
    // The configuration is read at each start and kept, so edits made during the scan do not
    // change how its finds are read.
    expected_ = configuration_ ? std::optional(configuration_()) : std::nullopt;
    scannedIds_ = *ids;
    // Over TCP, line settings play no part, so the total is one pass over the ids. For example,
    // "1-247" gives 247 steps over TCP, and with 4 serial line settings gives 988.
    progress_->setRange(0, static_cast<int>((endpoint.tcp() ? 1 : lines.size()) * ids->size()));
    progress_->setValue(0);
    summary_->clear();
    // The start time feeds the remaining-time estimate in showProgress.
    started_ = std::chrono::steady_clock::now();
    setRunning(true);
    // The timeout is read here, on the GUI thread, because the worker never touches widgets.
    const std::chrono::milliseconds timeout(timeout_->value());
    // The finds are worded on the scan's thread, in a copy of the texts a language change leaves.
    worker_ = std::jthread([this, endpoint, lines, ids = *ids, timeout,
                            words = strings_](std::stop_token stop) {
        // Default-constructed, so the catch branch can still hand scanDone a run carrying only a
        // failure.
        ScanRun run;
        try {
            run = runScan(endpoint, lines, ids, timeout, stop,
                          {.onLine = {},
                           .onFound =
                               [this](const ScanFind& find) {
                                   // The find is copied into the queued call, so addFind runs on
                                   // the dialog's thread after this callback has returned.
                                   QMetaObject::invokeMethod(
                                       this, [this, find] { addFind(find); }, Qt::QueuedConnection);
                               },
                           .onProgress =
                               [this](std::size_t done, std::size_t total) {
                                   QMetaObject::invokeMethod(
                                       this, [this, done, total] { showProgress(done, total); },
                                       Qt::QueuedConnection);
                               },
                           .words = &words});
        } catch (const std::exception& error) {
            // An exception becomes an ordinary failure, so scanDone is still posted and the
            // controls come back.
            run.failure = {PortFailure::Other, error.what()};
        }
        // Posted last, after every find and progress step of this run was posted to the same
        // receiver.
        QMetaObject::invokeMethod(
            this, [this, run, endpoint] { scanDone(run, endpoint); }, Qt::QueuedConnection);
    });
}

void ScanDialog::stop()
{
    // Only requests the stop. runScan ends at its next check of the token, and scanDone still
    // arrives.
    worker_.request_stop();
}

// The round trip comes in microseconds and is shown in milliseconds with one decimal: 12345 µs
// shows as "12.3".
void ScanDialog::addFind(const ScanFind& find)
{
    const int line = results_->rowCount();
    results_->insertRow(line);
    results_->setItem(line, kSlave, cell(QString::number(find.slave)));
    results_->setItem(line, kLine,
                      cell(find.line ? qs(serialLineText(*find.line, strings_)) : "TCP"));
    results_->setItem(line, kAnswered, cell(qs(find.answered)));
    results_->setItem(
        line, kTime, cell(QString::number(static_cast<double>(find.roundTripUs) / 1000.0, 'f', 1)));
    // Maps each slave id to the rules that name it. An id that no rule names gets the "named by no
    // rule" text.
    if (expected_) {
        const std::map<int, std::vector<RuleRef>> named = slavesNamed(*expected_);
        const auto rules = named.find(find.slave);
        results_->setItem(line, kRules,
                          cell(rules == named.end() ? qs(strings_[Msg::ScanNamedByNoRule])
                                                    : qs(rulesText(rules->second, strings_))));
    }
}

// Estimates the time left as the average time per step times the steps remaining. For example, 100
// of 400 steps in 20 s leaves 0.2 × 300 = 60 s. Before the first step, the estimate is 0.
void ScanDialog::showProgress(std::size_t done, std::size_t total)
{
    progress_->setValue(static_cast<int>(done));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double left =
        done == 0 ? 0.0 : elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    summary_->setText(
        qs(withValues(strings_[Msg::ScanProgress],
                      {std::to_string(results_->rowCount()), std::to_string(std::lround(left))})));
}

// closeEvent may already have joined the thread, and joining a thread that is not joinable throws
// std::system_error, hence the check.
void ScanDialog::scanDone(const ScanRun& run, const ProbeEndpoint& endpoint)
{
    if (worker_.joinable())
        worker_.join();
    setRunning(false);
    // A port failure replaces the count of finds in the summary.
    if (run.failure.kind != PortFailure::None)
        summary_->setText(qs(portFailureText(run.failure, endpoint, strings_)));
    else {
        QString said = qs(withValues(strings_[Msg::ScanDone], {std::to_string(run.found.size())}));
        // When a configuration was given, its expectation lines follow the count, one per line of
        // text.
        if (expected_)
            for (const std::string& line :
                 expectationLines(expectScan(*expected_, scannedIds_, run.found),
                                  expected_->settings.line(), strings_))
                said += "\n" + qs(line);
        summary_->setText(said);
    }
    // Lets followChoice re-enable the project-line option now that running_ is false.
    emit scanEnded();
}

void ScanDialog::setRunning(bool running)
{
    running_ = running;
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    lineChoice_->setRunning(running);
    ids_->setEnabled(!running);
    timeout_->setEnabled(!running);
}

// Blocks until the worker returns, so no scan outlives the visible window.
void ScanDialog::closeEvent(QCloseEvent* event)
{
    // The scan ends after the question under way; the window closes with it.
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
    // running_ is cleared here, since the join leaves no scan under way.
    running_ = false;
    event->accept();
}

} // namespace telvan
