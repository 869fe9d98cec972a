/*
 * A dialog that runs one probe pass over the rules of a read or write access table on a chosen
 * line (serial, TCP or simulated) and shows each rule's outcome as it arrives. start copies what
 * the pass needs and runs probeSession on a worker std::jthread. Every result comes back to the
 * dialog's thread by queued calls: showOutcome for each rule, then passDone or portFailed once.
 * passDone writes the summary, can keep evidence in the project directory and hands a read pass's
 * data area to onReadArea. While a pass runs, closing or rejecting only asks it to stop, and the
 * dialog closes when the pass ends.
 */
#include "editors/ProbeDialog.h"

#include "app/UiText.h"
#include "base/Paths.h"
#include "bus/EvidenceOf.h"
#include "bus/ProbeReport.h"
#include "bus/ProbeSession.h"
#include "editors/ProbeResultsModel.h"
#include "editors/RunButtons.h"
#include "lang/MessageId.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace telvan {

ProbeDialog::ProbeDialog(const LangStrings& strings, MessageBoxes& boxes, ProbeSetup setup,
                         QWidget* parent)
    : QDialog(parent), strings_(strings), boxes_(boxes), setup_(std::move(setup)),
      lineChoice_(new LineChoice(strings, this)), lineSettings_(new QLabel(this)),
      sendWrites_(new QCheckBox(this)), keepEvidence_(new QCheckBox(this)),
      writeNote_(new QLabel(this)), start_(new QPushButton(this)), stop_(new QPushButton(this)),
      close_(new QPushButton(this)), progress_(new QProgressBar(this)),
      model_(new ProbeResultsModel(strings, this)), results_(new QTableView(this)),
      summary_(new QLabel(this))
{
    setObjectName("TFProbe");
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    const bool read = setup_.kind == AccessTableKind::Read;
    setWindowTitle(text(Msg::ProbeTitle) + " \u2013 " +
                   text(read ? Msg::AccessReadPage : Msg::AccessWritePage));
    // Without a last read area, the write area keeps its own initial value.
    if (setup_.lastReadArea)
        baseWriteArea_ = *setup_.lastReadArea;
    model_->setRules(probeRules(setup_.tables.table(setup_.kind), setup_.kind), baseWriteArea_);

    lineChoice_->offerSimulated(setup_.simulated ? qs(setup_.simulated->text()) : QString(),
                                setup_.simulated.has_value());
    // A simulated line, when the setup offers one, is chosen first; otherwise the endpoint's own
    // kind decides between TCP and serial.
    lineChoice_->select(setup_.simulated        ? LineChoice::Kind::Simulated
                        : setup_.endpoint.tcp() ? LineChoice::Kind::Tcp
                                                : LineChoice::Kind::Serial,
                        setup_.endpoint);
    lineSettings_->setText(text(Msg::ProbeLineSettings) +
                           qs(lineSettingsText(setup_.parameters, strings_)));

    keepEvidence_->setObjectName("CB_Keep_Evidence");
    keepEvidence_->setText(text(Msg::EvidenceKeep));
    // passDone keeps evidence only when there is a project directory, so the box is hidden without
    // one.
    keepEvidence_->setVisible(!setup_.projectDir.empty());
    sendWrites_->setObjectName("CB_Send_Writes");
    sendWrites_->setText(text(Msg::ProbeSendWrites));
    writeNote_->setText(text(Msg::ProbeWriteValuesNote));
    writeNote_->setWordWrap(true);
    sendWrites_->setVisible(!read);
    writeNote_->setVisible(!read);

    setUpRunButtons(this, strings_, start_, stop_, close_);
    start_->setDefault(true);

    progress_->setObjectName("PB_Probe");
    // The maximum is at least 1, so a table with no rules still gets a usable range; the bar then
    // reads, for example, "3 / 12".
    progress_->setRange(0, std::max<int>(1, static_cast<int>(rules().size())));
    progress_->setValue(0);
    progress_->setFormat("%v / %m");

    results_->setObjectName("SG_Results");
    results_->setModel(model_);
    results_->verticalHeader()->hide();
    // One line a rule: the details pane below shows the whole of a long value list.
    results_->setWordWrap(false);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Minimum widths in pixels, one for each column before Values; a column's content can only
    // widen it.
    const int widths[ProbeResultsModel::Values] = {45, 150, 50, 190, 65, 50, 210, 70};
    // At least as wide as the rules' texts and the heading, in every language.
    for (int column = 0; column < ProbeResultsModel::Values; ++column) {
        results_->resizeColumnToContents(column);
        results_->setColumnWidth(column, std::max(widths[column], results_->columnWidth(column)));
    }
    results_->horizontalHeader()->setStretchLastSection(true);
    connect(results_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Editable cells open their editor on a double click; any other cell hands the rule's
        // table row to onRuleActivated.
        const bool editable = model_->flags(index) & Qt::ItemIsEditable;
        if (!editable && onRuleActivated)
            onRuleActivated(rules()[static_cast<std::size_t>(index.row())].row);
    });

    summary_->setObjectName("L_Summary");
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setMinimumHeight(2 * fontMetrics().height() + 4);
    if (rules().empty())
        summary_->setText(text(Msg::ProbeNoRules));

    auto* where = new QGridLayout;
    where->addWidget(lineChoice_, 0, 0, 3, 2);
    where->addWidget(lineSettings_, 3, 0, 1, 2);
    where->addWidget(sendWrites_, 4, 0, 1, 2);
    where->addWidget(keepEvidence_, 6, 0, 1, 2);
    where->addWidget(writeNote_, 5, 0, 1, 2);
    where->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(progress_, 1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(where);
    layout->addLayout(buttons);
    layout->addWidget(results_, 3);
    // The whole value list of the selected rule, which the grid's cell may cut.
    details_ = new QPlainTextEdit(this);
    details_->setObjectName("M_Details");
    details_->setReadOnly(true);
    details_->setMaximumHeight(200);
    layout->addWidget(details_, 1);
    // A register reading's orders: the rule's own can be set to another from here.
    orderLabel_ = new QLabel(text(Msg::ProbeOrderLabel), this);
    order_ = new QComboBox(this);
    order_->setObjectName("CB_Order");
    for (const ByteOrder order : kByteOrders)
        order_->addItem(byteOrderName(order));
    useOrder_ = new QPushButton(text(Msg::ProbeUseOrder), this);
    useOrder_->setObjectName("Btn_Use_Order");
    auto* orderLine = new QHBoxLayout;
    orderLine->addWidget(orderLabel_);
    orderLine->addWidget(order_);
    orderLine->addWidget(useOrder_);
    orderLine->addStretch(1);
    layout->addLayout(orderLine);
    connect(useOrder_, &QPushButton::clicked, this, [this] { useSelectedOrder(); });
    // Runs when the current row changes and whenever the model's data changes, so a rule's details
    // refresh as its outcome arrives. A register decoding adds its lines and sets the order box to
    // the order it selected. The order controls are enabled only when there is both a decoding and
    // an onUseOrder handler.
    const auto showDetails = [this] {
        const int row = results_->currentIndex().row();
        QString shown = model_->details(row);
        const std::optional<RegisterDecoding> decoding = model_->decoding(row);
        if (decoding) {
            for (const std::string& line : decodingLines(*decoding))
                shown += "\n" + qs(line);
            shown += "\n" + qs(strings_[Msg::ProbeDecodeNote]);
            order_->setCurrentIndex(static_cast<int>(decoding->selected));
        }
        details_->setPlainText(shown);
        for (QWidget* widget : std::initializer_list<QWidget*>{orderLabel_, order_, useOrder_})
            widget->setEnabled(decoding.has_value() && onUseOrder != nullptr);
    };
    connect(results_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, showDetails);
    connect(model_, &QAbstractItemModel::dataChanged, this, showDetails);
    layout->addWidget(summary_);
    // Sets the start, stop and line controls to their idle states.
    setRunning(false);
    resize(1040, 720);
}

const std::vector<ProbeRule>& ProbeDialog::rules() const
{
    return model_->rules();
}

ProbeDialog::~ProbeDialog()
{
    // std::jthread's destructor then joins the worker, so destroying the dialog waits for the pass
    // to notice the stop.
    worker_.request_stop();
}

std::optional<ProbeEndpoint> ProbeDialog::endpoint() const
{
    // Outside the simulated choice the line chooser may give no endpoint, which start reports with
    // the chooser's problem text.
    if (lineChoice_->kind() == LineChoice::Kind::Simulated)
        return setup_.simulated;
    return lineChoice_->endpoint();
}

void ProbeDialog::useSelectedOrder()
{
    const int row = results_->currentIndex().row();
    if (!model_->decoding(row) || !onUseOrder)
        return;
    // The clamp turns an empty order box (index −1) into the first order.
    const auto [swap, swapWord] = swapsOf(kByteOrders[static_cast<std::size_t>(
        std::clamp(order_->currentIndex(), 0, static_cast<int>(kByteOrders.size()) - 1))]);
    onUseOrder(rules()[static_cast<std::size_t>(row)].row, swap, swapWord);
}

void ProbeDialog::selectSlave(int slave)
{
    results_->clearSelection();
    const QAbstractItemView::SelectionMode mode = results_->selectionMode();
    // In multi-selection, each selectRow adds to the selection instead of replacing it. The view's
    // own mode comes back afterwards, and only the first matching rule is scrolled to.
    results_->setSelectionMode(QAbstractItemView::MultiSelection);
    bool first = true;
    for (std::size_t index = 0; index < rules().size(); ++index)
        if (rules()[index].slave == slave) {
            results_->selectRow(static_cast<int>(index));
            if (first)
                results_->scrollTo(model_->index(static_cast<int>(index), 0));
            first = false;
        }
    results_->setSelectionMode(mode);
}

void ProbeDialog::start()
{
    if (running_ || rules().empty())
        return;
    const std::optional<ProbeEndpoint> target = endpoint();
    if (!target) {
        showError(lineChoice_->problem());
        return;
    }
    ProbeOptions options;
    options.sendWrites = setup_.kind == AccessTableKind::Write && sendWrites_->isChecked();
    // When the model gives no write area, the note on write values is shown as the error and
    // nothing starts.
    const std::optional<DataBytes> area = model_->writeArea(baseWriteArea_);
    if (!area) {
        showError(qs(strings_[Msg::ProbeWriteValuesNote]));
        return;
    }
    options.writeArea = *area;
    if (options.sendWrites) {
        const WritePlan plan = writePlan(rules());
        // The question is asked only when the plan sends at least one request.
        const bool confirmed =
            plan.requests == 0 || boxes_.question(writeQuestionText(plan, strings_));
        // The results stay in front of the editor once the question has gone.
        raise();
        activateWindow();
        if (!confirmed)
            return;
    }
    // The line used is kept in the setup, which evidenceLine reads in passDone.
    setup_.endpoint = *target;
    model_->clearOutcomes();
    progress_->setValue(0);
    summary_->setStyleSheet(QString());
    summary_->setText(qs(strings_[Msg::ProbeRunning]) + "1 / " + QString::number(rules().size()));
    setRunning(true);

    // The worker gets its own copies of the setup's parts and the rules, so the dialog can go on
    // changing them while the pass runs.
    const CommParameters parameters = setup_.parameters;
    const AccessTables tables = setup_.tables;
    const AccessTableKind kind = setup_.kind;
    const std::vector<ProbeRule> rules = this->rules();
    const ProbeEndpoint where = *target;
    // Move-assigning a std::jthread first requests stop on any previous worker and joins it, so a
    // finished pass's thread is released here.
    worker_ = std::jthread([this, parameters, tables, kind, rules, options,
                            where](std::stop_token stop) {
        // Nothing may leave the thread: a failure ends the pass as a port failure, said.
        const auto failed = [this, where](PortOpenFailure failure) {
            QMetaObject::invokeMethod(
                this, [this, failure, where] { portFailed(failure, where); }, Qt::QueuedConnection);
        };
        try {
            ProbeSessionResult result =
                probeSession(where, parameters, tables, kind, rules, options, stop,
                             [this](std::size_t index, const RuleOutcome& outcome) {
                                 // Each outcome is queued to the dialog's thread, where
                                 // showOutcome updates the model and the progress bar.
                                 QMetaObject::invokeMethod(
                                     this, [this, index, outcome] { showOutcome(index, outcome); },
                                     Qt::QueuedConnection);
                             });
            if (result.failure) {
                failed(*result.failure);
                return;
            }
            QMetaObject::invokeMethod(
                this,
                [this, pass = std::move(result.pass), estimate = result.estimate,
                 tcp = where.tcp()] { passDone(pass, estimate, tcp); },
                Qt::QueuedConnection);
        } catch (const std::exception& error) {
            // The exception's message travels as the failure text, which portFailed shows.
            failed({PortFailure::Other, error.what()});
        }
    });
}

void ProbeDialog::stop()
{
    worker_.request_stop();
}

void ProbeDialog::showOutcome(std::size_t index, const RuleOutcome& outcome)
{
    model_->setOutcome(index, outcome);
    const int line = static_cast<int>(index);
    // Example with 12 rules: the outcome of index 0 sets the bar to 1 and the summary to rule 2 /
    // 12. The last outcome leaves the running text as it was.
    progress_->setValue(line + 1);
    if (index + 1 < rules().size())
        summary_->setText(qs(strings_[Msg::ProbeRunning]) + QString::number(index + 2) + " / " +
                          QString::number(rules().size()));
}

void ProbeDialog::portFailed(const PortOpenFailure& failure, const ProbeEndpoint& endpoint)
{
    setRunning(false);
    showError(qs(portFailureText(failure, endpoint, strings_)));
    if (closeWhenDone_)
        close();
}

void ProbeDialog::passDone(const ProbePass& pass, const ProbeEstimate& estimate, bool tcp)
{
    // Valid rules whose outcome is still NotRun are put into the model now, so they show as not
    // run.
    for (std::size_t index = 0; index < pass.outcomes.size(); ++index)
        if (pass.outcomes[index].status == ProbeStatus::NotRun && rules()[index].valid)
            showOutcome(index, pass.outcomes[index]);
    lastPass_ = pass;
    QString text = qs(passCountsText(pass, strings_)) + "\n" +
                   qs(probeTimingText(static_cast<double>(pass.passUs), estimate, tcp, strings_));
    if (pass.stopped) {
        text += ". " + qs(strings_[Msg::ProbeStopped]);
        // lastSent is an index into the rules, and the message names that rule's table row.
        if (pass.lastSent >= 0)
            text += " " + qs(strings_[Msg::ProbeLastSent]) +
                    QString::number(rules()[static_cast<std::size_t>(pass.lastSent)].row) + ".";
    }
    if (setup_.kind == AccessTableKind::Read && pass.answered > 0)
        text += "\n" + qs(strings_[Msg::ProbeDataShown]);
    if (keepEvidence_->isChecked() && !setup_.projectDir.empty()) {
        const bool simulated = lineChoice_->kind() == LineChoice::Kind::Simulated;
        // Evidence is written only when it was asked for and a project directory exists; the added
        // text says which file was written or why none was.
        const EvidenceWrite kept = telvan::keepEvidence(
            setup_.projectDir,
            probeEvidence(
                configurationNamed(setup_.projectDir,
                                   configurationOf(setup_.parameters, setup_.tables, setup_.dmx)),
                rules(), pass, estimate, tcp,
                evidenceLine(setup_.endpoint, simulated, setup_.parameters, strings_), strings_),
            std::chrono::system_clock::now());
        text +=
            "\n" + qs(withValues(strings_[kept.file ? Msg::EvidenceKept : Msg::EvidenceNotKept],
                                 {kept.file ? pathToUtf8(kept.file->filename()) : kept.failure}));
    }
    summary_->setStyleSheet(QString());
    summary_->setText(text);
    // After a stop the progress shows what went on the line, not the rows left out.
    progress_->setValue(pass.stopped ? pass.lastSent + 1 : progress_->maximum());
    setRunning(false);
    if (setup_.kind == AccessTableKind::Read && onReadArea)
        onReadArea({pass.readArea, pass.readFilled});
    emit passEnded();
    // A close that was asked for during the pass happens now.
    if (closeWhenDone_)
        close();
}

void ProbeDialog::setRunning(bool running)
{
    running_ = running;
    start_->setEnabled(!running && !rules().empty());
    stop_->setEnabled(running);
    lineChoice_->setRunning(running);
    sendWrites_->setEnabled(!running);
    keepEvidence_->setEnabled(!running);
}

void ProbeDialog::showError(const QString& text)
{
    // start and passDone clear this style when they write their own text.
    summary_->setStyleSheet("color: #B00000; font-weight: bold;");
    summary_->setText(text);
}

void ProbeDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The pass ends before its next rule and releases the port; the dialog closes then.
        closeWhenDone_ = true;
        stop();
        // Ignoring the event keeps the window up; portFailed or passDone calls close() again, and
        // that call then goes through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ProbeDialog::reject()
{
    // Escape and other rejections are held back the same way while a pass runs.
    if (running_) {
        closeWhenDone_ = true;
        stop();
        return;
    }
    QDialog::reject();
}

} // namespace telvan
