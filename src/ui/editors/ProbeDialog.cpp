#include "editors/ProbeDialog.h"

#include "app/UiText.h"
#include "bus/ProbeReport.h"
#include "bus/SerialPorts.h"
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
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace telvan {

namespace {

enum Column {
    kRow,
    kMnemonic,
    kSlave,
    kFunction,
    kAddress,
    kCount,
    kStatus,
    kTime,
    kValues,
    kColumns
};

// The access editor's own header text of its Mnemonic column.
constexpr Msg kMnemonicHeader = static_cast<Msg>(detail::kReadColumns[13].header);

QColor statusColour(ProbeStatus status)
{
    switch (status) {
    case ProbeStatus::Answered:
        return QColor(0xD6, 0xF5, 0xD0);
    case ProbeStatus::TimedOut:
        return QColor(0xFF, 0xE2, 0xB0);
    case ProbeStatus::NotSent:
    case ProbeStatus::NotRun:
        return QColor(0xEC, 0xEC, 0xEC);
    default:
        return QColor(0xFF, 0xCC, 0xCC);
    }
}

// "258 65535" for registers, "1 0 1" for bits: what a write rule sends, as the user edits it.
QString plainValues(const std::vector<std::uint16_t>& values)
{
    QStringList parts;
    for (const std::uint16_t value : values)
        parts << QString::number(value);
    return parts.join(' ');
}

// Numbers separated by blanks, commas or semicolons: decimal, 0x hexadecimal, or negative for
// a signed register; nothing when one is not a value of the rule's kind.
std::optional<std::vector<std::uint16_t>> parseValues(const QString& text, const ProbeRule& rule)
{
    std::vector<std::uint16_t> values;
    for (const QString& part : text.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts)) {
        bool ok = false;
        const long long value = part.startsWith("0x", Qt::CaseInsensitive)
                                    ? part.mid(2).toLongLong(&ok, 16)
                                    : part.toLongLong(&ok, 10);
        if (!ok || value < (rule.bits() ? 0 : -32768) || value > (rule.bits() ? 1 : 65535))
            return std::nullopt;
        values.push_back(static_cast<std::uint16_t>(value));
    }
    if (static_cast<int>(values.size()) != rule.count)
        return std::nullopt;
    return values;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ProbeDialog::ProbeDialog(const LangStrings& strings, MessageBoxes& boxes, ProbeSetup setup,
                         QWidget* parent)
    : QDialog(parent), strings_(strings), boxes_(boxes), setup_(std::move(setup)),
      serialChoice_(new QRadioButton(this)), tcpChoice_(new QRadioButton(this)),
      simulatedChoice_(new QRadioButton(this)), portBox_(new QComboBox(this)),
      tcpAddress_(new QLineEdit(this)), lineSettings_(new QLabel(this)),
      sendWrites_(new QCheckBox(this)), writeNote_(new QLabel(this)), start_(new QPushButton(this)),
      stop_(new QPushButton(this)), close_(new QPushButton(this)),
      progress_(new QProgressBar(this)), results_(new QTableWidget(this)),
      summary_(new QLabel(this))
{
    setObjectName("TFProbe");
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    const bool read = setup_.kind == AccessTableKind::Read;
    setWindowTitle(text(Msg::ProbeTitle) + " \u2013 " +
                   (read ? access::kReadSection : access::kWriteSection));
    rules_ = probeRules(setup_.tables.table(setup_.kind), setup_.kind);
    if (setup_.lastReadArea)
        baseWriteArea_ = *setup_.lastReadArea;

    serialChoice_->setObjectName("RB_Serial");
    serialChoice_->setText(text(Msg::ProbeSerialPort));
    tcpChoice_->setObjectName("RB_Tcp");
    tcpChoice_->setText(text(Msg::ProbeTcpAddress));
    portBox_->setObjectName("CB_Port");
    portBox_->setEditable(true);
    portBox_->setMinimumWidth(360);
    for (const std::string& port : serialPortNames())
        portBox_->addItem(qs(port));
    tcpAddress_->setObjectName("E_Tcp");
    tcpAddress_->setPlaceholderText("192.168.0.20:502");
    simulatedChoice_->setObjectName("RB_Simulated");
    simulatedChoice_->setText(
        text(Msg::SimulatedLine) +
        (setup_.simulated ? " (" + qs(setup_.simulated->text()) + ")" : QString()));
    simulatedChoice_->setEnabled(setup_.simulated.has_value());
    if (setup_.simulated) {
        simulatedChoice_->setChecked(true);
    } else if (setup_.endpoint.tcp()) {
        tcpChoice_->setChecked(true);
        tcpAddress_->setText(qs(setup_.endpoint.text()));
    } else {
        serialChoice_->setChecked(true);
        if (!setup_.endpoint.serialPort.empty())
            portBox_->setCurrentText(qs(setup_.endpoint.serialPort));
    }
    const auto followChoice = [this] {
        portBox_->setEnabled(serialChoice_->isChecked());
        tcpAddress_->setEnabled(tcpChoice_->isChecked());
    };
    connect(serialChoice_, &QRadioButton::toggled, this, followChoice);
    connect(tcpChoice_, &QRadioButton::toggled, this, followChoice);
    followChoice();
    lineSettings_->setText(text(Msg::ProbeLineSettings) +
                           qs(lineSettingsText(setup_.parameters, strings_)));

    sendWrites_->setObjectName("CB_Send_Writes");
    sendWrites_->setText(text(Msg::ProbeSendWrites));
    writeNote_->setText(text(Msg::ProbeWriteValuesNote));
    writeNote_->setWordWrap(true);
    sendWrites_->setVisible(!read);
    writeNote_->setVisible(!read);

    setUpRunButtons(this, strings_, start_, stop_, close_);
    start_->setDefault(true);

    progress_->setObjectName("PB_Probe");
    progress_->setRange(0, std::max<int>(1, static_cast<int>(rules_.size())));
    progress_->setValue(0);
    progress_->setFormat("%v / %m");

    results_->setObjectName("SG_Results");
    results_->setColumnCount(kColumns);
    QStringList headers;
    for (int column = 0; column < kColumns; ++column)
        headers << (column == kMnemonic ? text(kMnemonicHeader)
                                        : text(nthAfter(Msg::ProbeColumnRow,
                                                        column < kMnemonic ? column : column - 1)));
    results_->setHorizontalHeaderLabels(headers);
    results_->verticalHeader()->hide();
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    const int widths[kColumns] = {45, 150, 50, 190, 65, 50, 210, 70, 0};
    for (int column = 0; column < kValues; ++column)
        results_->setColumnWidth(column, widths[column]);
    results_->horizontalHeader()->setStretchLastSection(true);
    connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int line, int column) {
        const auto index = static_cast<std::size_t>(line);
        const bool editable = column == kValues && rules_[index].write();
        if (!editable && onRuleActivated && index < rules_.size())
            onRuleActivated(rules_[index].row);
    });
    connect(results_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == kValues)
            item->setData(Qt::UserRole, true); // edited by the user
    });
    fillRuleLines();

    summary_->setObjectName("L_Summary");
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setMinimumHeight(2 * fontMetrics().height() + 4);
    if (rules_.empty())
        summary_->setText(text(Msg::ProbeNoRules));

    auto* where = new QGridLayout;
    where->addWidget(serialChoice_, 0, 0);
    where->addWidget(portBox_, 0, 1);
    where->addWidget(tcpChoice_, 1, 0);
    where->addWidget(tcpAddress_, 1, 1);
    where->addWidget(simulatedChoice_, 2, 0, 1, 2);
    where->addWidget(lineSettings_, 3, 0, 1, 2);
    where->addWidget(sendWrites_, 4, 0, 1, 2);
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
    layout->addWidget(results_, 1);
    // The whole value list of the selected rule, which the grid's cell may cut.
    details_ = new QPlainTextEdit(this);
    details_->setObjectName("M_Details");
    details_->setReadOnly(true);
    details_->setMaximumHeight(64);
    layout->addWidget(details_);
    connect(results_, &QTableWidget::currentCellChanged, this, [this](int line) {
        const QTableWidgetItem* values = line >= 0 ? results_->item(line, kValues) : nullptr;
        details_->setPlainText(values ? values->toolTip() : QString());
    });
    layout->addWidget(summary_);
    setRunning(false);
    resize(1040, 560);
}

ProbeDialog::~ProbeDialog()
{
    worker_.request_stop();
}

void ProbeDialog::fillRuleLines()
{
    filling_ = true;
    results_->setRowCount(static_cast<int>(rules_.size()));
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        const int line = static_cast<int>(index);
        results_->setItem(line, kRow, cell(QString::number(rule.row)));
        results_->setItem(line, kMnemonic, cell(qs(rule.mnemonic)));
        results_->setItem(line, kSlave, cell(QString::number(rule.slave)));
        results_->setItem(line, kFunction, cell(qs(functionText(rule.function, strings_))));
        results_->setItem(line, kAddress, cell(QString::number(rule.address)));
        results_->setItem(line, kCount, cell(QString::number(rule.count)));
        results_->setItem(
            line, kStatus,
            cell(rule.valid ? QString()
                            : qs(strings_[nthAfter(Msg::ProbeStatusAnswered,
                                                   static_cast<int>(ProbeStatus::RuleInvalid))])));
        results_->setItem(line, kTime, cell(QString()));
        QTableWidgetItem* values = cell(QString());
        if (rule.write() && rule.valid) {
            values->setText(plainValues(valuesAt(rule, baseWriteArea_)));
            values->setFlags(values->flags() | Qt::ItemIsEditable);
        }
        results_->setItem(line, kValues, values);
        for (int column = 0; column < kColumns; ++column)
            results_->item(line, column)->setToolTip(qs(rule.mnemonic));
    }
    filling_ = false;
}

std::optional<ProbeEndpoint> ProbeDialog::endpoint() const
{
    if (simulatedChoice_->isChecked())
        return setup_.simulated;
    if (tcpChoice_->isChecked())
        return tcpEndpoint(toStd(tcpAddress_->text().trimmed()));
    const QString port = portBox_->currentText().trimmed();
    if (port.isEmpty())
        return std::nullopt;
    return ProbeEndpoint{.serialPort = toStd(port)};
}

std::optional<DataBytes> ProbeDialog::writeArea()
{
    DataBytes area = baseWriteArea_;
    bool readable = true;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        QTableWidgetItem* item = results_->item(static_cast<int>(index), kValues);
        if (!rule.write() || !rule.valid || !item->data(Qt::UserRole).toBool())
            continue;
        const std::optional<std::vector<std::uint16_t>> values = parseValues(item->text(), rule);
        item->setBackground(values ? QBrush() : QBrush(statusColour(ProbeStatus::BadReply)));
        if (!values) {
            readable = false;
            continue;
        }
        if (rule.bits())
            placeBits(rule, std::vector<std::uint8_t>(values->begin(), values->end()), area);
        else
            placeRegisters(rule, *values, area);
    }
    if (!readable)
        return std::nullopt;
    return area;
}

void ProbeDialog::start()
{
    if (running_ || rules_.empty())
        return;
    const std::optional<ProbeEndpoint> target = endpoint();
    if (!target) {
        showError(tcpChoice_->isChecked()
                      ? qs(strings_[Msg::ProbeHostNotFound]) + tcpAddress_->text()
                      : qs(strings_[Msg::ProbePortMissing]));
        return;
    }
    ProbeOptions options;
    options.sendWrites = setup_.kind == AccessTableKind::Write && sendWrites_->isChecked();
    const std::optional<DataBytes> area = writeArea();
    if (!area) {
        showError(qs(strings_[Msg::ProbeWriteValuesNote]));
        return;
    }
    options.writeArea = *area;
    if (options.sendWrites) {
        const WritePlan plan = writePlan(rules_);
        const bool confirmed =
            plan.requests == 0 || boxes_.question(writeQuestionText(plan, strings_));
        // The results stay in front of the editor once the question has gone.
        raise();
        activateWindow();
        if (!confirmed)
            return;
    }
    setup_.endpoint = *target;
    for (int line = 0; line < results_->rowCount(); ++line) {
        const ProbeRule& rule = rules_[static_cast<std::size_t>(line)];
        if (!rule.valid)
            continue;
        for (int column : {kStatus, kTime})
            results_->item(line, column)->setText(QString());
        if (!rule.write())
            results_->item(line, kValues)->setText(QString());
        for (int column = 0; column < kColumns; ++column)
            results_->item(line, column)->setBackground(QBrush());
    }
    progress_->setValue(0);
    summary_->setStyleSheet(QString());
    summary_->setText(qs(strings_[Msg::ProbeRunning]) + "1 / " + QString::number(rules_.size()));
    setRunning(true);

    const CommParameters parameters = setup_.parameters;
    const std::vector<ProbeRule> rules = rules_;
    const ProbeEndpoint where = *target;
    worker_ = std::jthread([this, parameters, rules, options, where](std::stop_token stop) {
        // Nothing may leave the thread: a failure ends the pass as a port failure, said.
        const auto failed = [this, where](PortOpenFailure failure) {
            QMetaObject::invokeMethod(
                this, [this, failure, where] { portFailed(failure, where); }, Qt::QueuedConnection);
        };
        try {
            PortOpenFailure failure;
            std::unique_ptr<ModbusLink> link = ModbusLink::open(where, parameters, failure);
            if (!link) {
                failed(failure);
                return;
            }
            ProbePass pass = runProbe(
                *link, rules, options, stop, [this](std::size_t index, const RuleOutcome& outcome) {
                    QMetaObject::invokeMethod(
                        this, [this, index, outcome] { showOutcome(index, outcome); },
                        Qt::QueuedConnection);
                });
            // The port is free again before the dialog hears that the pass ended.
            link.reset();
            QMetaObject::invokeMethod(
                this, [this, pass = std::move(pass), tcp = where.tcp()] { passDone(pass, tcp); },
                Qt::QueuedConnection);
        } catch (const std::exception& error) {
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
    const ProbeRule& rule = rules_[index];
    const int line = static_cast<int>(index);
    results_->item(line, kStatus)->setText(qs(outcomeStatusText(outcome, strings_)));
    if (outcome.status != ProbeStatus::NotSent && outcome.status != ProbeStatus::RuleInvalid)
        results_->item(line, kTime)
            ->setText(QString::number(static_cast<double>(outcome.roundTripUs) / 1000.0, 'f', 1));
    filling_ = true;
    if (rule.write()) {
        results_->item(line, kValues)->setText(plainValues(outcome.values));
        results_->item(line, kValues)->setToolTip(qs(outcomeValuesText(rule, outcome)));
    } else {
        results_->item(line, kValues)->setText(qs(outcomeValuesText(rule, outcome)));
        results_->item(line, kValues)->setToolTip(qs(outcomeValuesText(rule, outcome)));
    }
    if (results_->currentRow() == line)
        details_->setPlainText(results_->item(line, kValues)->toolTip());
    filling_ = false;
    for (int column = 0; column < kColumns; ++column)
        results_->item(line, column)->setBackground(statusColour(outcome.status));
    progress_->setValue(line + 1);
    if (index + 1 < rules_.size())
        summary_->setText(qs(strings_[Msg::ProbeRunning]) + QString::number(index + 2) + " / " +
                          QString::number(rules_.size()));
}

void ProbeDialog::portFailed(const PortOpenFailure& failure, const ProbeEndpoint& endpoint)
{
    setRunning(false);
    showError(qs(portFailureText(failure, endpoint, strings_)));
    if (closeWhenDone_)
        close();
}

void ProbeDialog::passDone(const ProbePass& pass, bool tcp)
{
    for (std::size_t index = 0; index < pass.outcomes.size(); ++index)
        if (pass.outcomes[index].status == ProbeStatus::NotRun && rules_[index].valid)
            showOutcome(index, pass.outcomes[index]);
    lastPass_ = pass;
    const double estimate =
        probeEstimateUs(setup_.parameters, setup_.tables, setup_.kind, rules_, pass, tcp);
    const auto ms = [](double us) { return QString::number(us / 1000.0, 'f', 1) + " ms"; };
    QString text = qs(passCountsText(pass, strings_)) + "\n" +
                   qs(strings_[Msg::ProbePassMeasured]) + ms(static_cast<double>(pass.passUs)) +
                   qs(strings_[Msg::ProbePassEstimated]) + ms(estimate);
    if (tcp)
        text += qs(strings_[Msg::ProbeTcpEstimateNote]);
    if (pass.stopped) {
        text += ". " + qs(strings_[Msg::ProbeStopped]);
        if (pass.lastSent >= 0)
            text += " " + qs(strings_[Msg::ProbeLastSent]) +
                    QString::number(rules_[static_cast<std::size_t>(pass.lastSent)].row) + ".";
    }
    if (setup_.kind == AccessTableKind::Read && pass.answered > 0)
        text += "\n" + qs(strings_[Msg::ProbeDataShown]);
    summary_->setStyleSheet(QString());
    summary_->setText(text);
    // After a stop the progress shows what went on the line, not the rows left out.
    progress_->setValue(pass.stopped ? pass.lastSent + 1 : progress_->maximum());
    setRunning(false);
    if (setup_.kind == AccessTableKind::Read && onReadArea)
        onReadArea({pass.readArea, pass.readFilled});
    emit passEnded();
    if (closeWhenDone_)
        close();
}

void ProbeDialog::setRunning(bool running)
{
    running_ = running;
    start_->setEnabled(!running && !rules_.empty());
    stop_->setEnabled(running);
    for (QWidget* widget : {static_cast<QWidget*>(serialChoice_), static_cast<QWidget*>(tcpChoice_),
                            static_cast<QWidget*>(sendWrites_)})
        widget->setEnabled(!running);
    portBox_->setEnabled(!running && serialChoice_->isChecked());
    tcpAddress_->setEnabled(!running && tcpChoice_->isChecked());
}

void ProbeDialog::showError(const QString& text)
{
    summary_->setStyleSheet("color: #B00000; font-weight: bold;");
    summary_->setText(text);
}

void ProbeDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The pass ends before its next rule and releases the port; the dialog closes then.
        closeWhenDone_ = true;
        stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ProbeDialog::reject()
{
    if (running_) {
        closeWhenDone_ = true;
        stop();
        return;
    }
    QDialog::reject();
}

} // namespace telvan
