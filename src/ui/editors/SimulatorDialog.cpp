/*
 * Lets the user choose where to serve: a TCP port on the loopback address, an existing serial
 * port, or a new pseudo-terminal. It also takes where register values come from. Start takes a
 * snapshot of the configuration, builds the simulated slaves from it and starts a SlaveServer. The
 * server's callback, on the server's thread, only appends each request to heard_ under
 * heardMutex_. While serving, a 100 ms timer drains that list into the log on the window's thread.
 * Whether server_ is set is the serving state, and setServing keeps the controls and the timer in
 * step with it.
 */
#include "editors/SimulatorDialog.h"

#include "app/UiText.h"
#include "bus/ProbeReport.h"
#include "bus/SerialPorts.h"
#include "editors/RunButtons.h"
#include "image/ImageInspector.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace telvan {

namespace {

// The value sources by the names the command line gives them.
constexpr const char* kValueNames[] = {"zero", "counter", "random", "fixed"};

// The lines the list keeps; older ones scroll away.
constexpr int kLogLines = 2000;

} // namespace

SimulatorDialog::SimulatorDialog(const LangStrings& strings,
                                 std::function<Configuration()> configuration, QWidget* parent)
    : QDialog(parent), strings_(strings), configuration_(std::move(configuration)),
      tcpChoice_(new QRadioButton(this)), serialChoice_(new QRadioButton(this)),
      tcpPort_(new QSpinBox(this)), portBox_(new QComboBox(this)), values_(new QComboBox(this)),
      fixedValue_(new QSpinBox(this)), start_(new QPushButton(this)), stop_(new QPushButton(this)),
      close_(new QPushButton(this)), status_(new QLabel(this)), log_(new QPlainTextEdit(this))
{
    setObjectName("TFSimulator");
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    setWindowTitle(text(Msg::SimulateTitle));

    tcpChoice_->setObjectName("RB_Tcp");
    tcpChoice_->setText(text(Msg::SimulateTcp));
    tcpChoice_->setChecked(true);
    tcpPort_->setObjectName("SE_Port");
    tcpPort_->setRange(0, 65535);
    tcpPort_->setValue(1502);
    serialChoice_->setObjectName("RB_Serial");
    serialChoice_->setText(text(Msg::ProbeSerialPort));
    portBox_->setObjectName("CB_Port");
    portBox_->setEditable(true);
    portBox_->setMinimumWidth(320);
    // The pseudo-terminal entry carries kPseudoTerminalPort as its data, and each found port
    // carries its own name as both text and data.
    portBox_->addItem(text(Msg::NewPseudoTerminal), QString(kPseudoTerminalPort));
    for (const std::string& port : serialPortNames())
        portBox_->addItem(qs(port), qs(port));
    // Connected only to the TCP radio's toggled signal: because the two radios are exclusive,
    // checking either one toggles it. servingChanged runs it too.
    const auto followChoice = [this] {
        tcpPort_->setEnabled(tcpChoice_->isChecked() && !serving());
        portBox_->setEnabled(serialChoice_->isChecked() && !serving());
    };
    connect(tcpChoice_, &QRadioButton::toggled, this, followChoice);

    values_->setObjectName("CB_Values");
    for (const char* name : kValueNames)
        values_->addItem(name);
    fixedValue_->setObjectName("SE_Fixed");
    fixedValue_->setRange(0, 65535);
    // Index 3 is "fixed" in kValueNames, the only source that uses the fixed value.
    const auto followValues = [this] { fixedValue_->setEnabled(values_->currentIndex() == 3); };
    connect(values_, &QComboBox::currentIndexChanged, this, followValues);
    followValues();

    setUpRunButtons(this, strings_, start_, stop_, close_);

    status_->setObjectName("L_Status");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    log_->setObjectName("M_Requests");
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(kLogLines);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* where = new QGridLayout;
    where->addWidget(tcpChoice_, 0, 0);
    where->addWidget(tcpPort_, 0, 1, Qt::AlignLeft);
    where->addWidget(serialChoice_, 1, 0);
    where->addWidget(portBox_, 1, 1);
    auto* valuesLine = new QHBoxLayout;
    valuesLine->addWidget(values_);
    valuesLine->addWidget(fixedValue_);
    valuesLine->addStretch(1);
    auto* valuesLabel = new QLabel(text(Msg::SimulateValues), this);
    where->addWidget(valuesLabel, 2, 0);
    where->addLayout(valuesLine, 2, 1);
    where->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(where);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(log_, 1);

    // Sets how often the requests heard by the server's thread are drained into the log.
    showTimer_.setInterval(100);
    connect(&showTimer_, &QTimer::timeout, this, &SimulatorDialog::showHeard);
    connect(this, &SimulatorDialog::servingChanged, this, followChoice);
    // Sets the idle control states and, through servingChanged, runs followChoice once.
    setServing(false);
    resize(760, 480);
}

SimulatorDialog::~SimulatorDialog()
{
    // The server's thread ends before the list it reports to goes away.
    server_.reset();
}

void SimulatorDialog::start()
{
    if (serving())
        return;
    // Taken once, here. Later edits in the editor do not reach a server that is already running.
    const Configuration configuration = configuration_();
    const int kind = values_->currentIndex();
    // The combo box index is used as the ValueSource kind. An index of -1, meaning no current
    // item, is clamped to the first source.
    ValueSource source{static_cast<ValueSource::Kind>(std::max(kind, 0)),
                       static_cast<std::uint16_t>(fixedValue_->value())};
    SimulatedSlaves slaves = SimulatedSlaves::fromConfiguration(configuration, source);
    const std::vector<int> ids = slaves.slaveIds();
    // Without a single slave id there is nothing to serve, so no server is started.
    if (ids.empty()) {
        status_->setText(qs(strings_[Msg::SimulateNothing]));
        return;
    }
    SlaveServerSetup setup;
    if (tcpChoice_->isChecked()) {
        // TCP serving binds the loopback address only, so only masters on this computer reach it.
        setup.tcpHost = "127.0.0.1";
        setup.tcpPort = tcpPort_->value();
    } else {
        // If the typed text matches an entry, that entry's data is used, so the pseudo-terminal
        // entry yields kPseudoTerminalPort and not its label. Otherwise the trimmed text is taken
        // as a device name.
        const int index = portBox_->findText(portBox_->currentText());
        setup.serialPort = index >= 0 ? portBox_->itemData(index).toString().toStdString()
                                      : portBox_->currentText().trimmed().toStdString();
        setup.line = configuration.settings.line();
    }
    PortOpenFailure failure;
    // This callback runs on the server's thread, so it only appends under the lock. On a null
    // result, failure holds the reason.
    server_ = SlaveServer::start(
        std::move(slaves), setup,
        [this](const ServedRequest& served) {
            const std::lock_guard lock(heardMutex_);
            heard_.push_back(served);
        },
        failure);
    if (!server_) {
        status_->setText(qs(portFailureText(failure, setup.endpoint(), strings_)));
        return;
    }
    const std::string idText = slaveIdsText(ids);
    // For a serial port, the line settings taken from the configuration are added to the status
    // text.
    std::string where = server_->where();
    if (!setup.tcp())
        where += " (" + serialLineText(setup.line, strings_) + ")";
    status_->setText(qs(withValues(strings_[Msg::SimulateServing], {idText, where})));
    setServing(true);
}

void SimulatorDialog::stop()
{
    if (!serving())
        return;
    // Drains what was heard up to now before setServing stops the timer that would otherwise show
    // it.
    server_.reset();
    showHeard();
    status_->clear();
    setServing(false);
}

// Adds the note only once, however often the editor reports closing.
void SimulatorDialog::editorClosed()
{
    const QString note = qs(strings_[Msg::SimulateEditorClosed]);
    if (!status_->text().contains(note))
        status_->setText(status_->text() + "\n" + note);
}

// A non-empty device name means a serial port. Otherwise the slaves are on the server's TCP port
// at the loopback address.
std::optional<ProbeEndpoint> SimulatorDialog::endpoint() const
{
    if (!server_)
        return std::nullopt;
    if (!server_->device().empty())
        return ProbeEndpoint{.serialPort = server_->device()};
    return ProbeEndpoint{.host = "127.0.0.1", .tcpPort = server_->tcpPort()};
}

// The port box and the TCP port spin box are handled by followChoice, which servingChanged
// triggers.
void SimulatorDialog::setServing(bool serving)
{
    start_->setEnabled(!serving);
    stop_->setEnabled(serving);
    tcpChoice_->setEnabled(!serving);
    serialChoice_->setEnabled(!serving);
    values_->setEnabled(!serving);
    if (serving)
        showTimer_.start();
    else
        showTimer_.stop();
    emit servingChanged();
}

// The checks run in order: dropped client, unanswered (unknown slave or silent slave), exception,
// write, and finally a plain read described by slave, address and count.
QString SimulatorDialog::lineOf(const ServedRequest& served) const
{
    if (served.clientDropped)
        return qs(withValues(strings_[Msg::SimulateClientDropped], {served.client}));
    const std::string function = functionText(served.function, strings_);
    if (served.unanswered != ServedRequest::Unanswered::No)
        return qs(
            withValues(strings_[served.unanswered == ServedRequest::Unanswered::UnknownSlave
                                    ? Msg::SimulateNoRuleNamesSlave
                                    : Msg::SimulateSilentSlave],
                       {std::to_string(served.slave), function, std::to_string(served.address)}));
    if (served.exception != 0)
        return qs(
            withValues(strings_[Msg::SimulateRefused],
                       {std::to_string(served.slave), function, std::to_string(served.address),
                        std::to_string(served.exception) + " (" +
                            exceptionName(served.exception, strings_) + ")"}));
    if (served.write()) {
        std::string values;
        // The written values are joined with commas: {1, 2, 3} gives "1, 2, 3".
        for (const std::uint16_t value : served.written)
            values += (values.empty() ? "" : ", ") + std::to_string(value);
        return qs(
            withValues(strings_[Msg::SimulateWrote], {std::to_string(served.slave), function,
                                                      std::to_string(served.address), values}));
    }
    // The read line is built from the probe table's column titles, picked by their offset after
    // ProbeColumnRow.
    return qs(strings_[nthAfter(Msg::ProbeColumnRow, 1)] + " " + std::to_string(served.slave) +
              ": " + function + ", " + strings_[nthAfter(Msg::ProbeColumnRow, 3)] + " " +
              std::to_string(served.address) + ", " + strings_[nthAfter(Msg::ProbeColumnRow, 4)] +
              " " + std::to_string(served.count));
}

void SimulatorDialog::showHeard()
{
    // Swapping under the lock keeps the server's thread waiting only for the swap, not while the
    // lines are worded.
    std::vector<ServedRequest> heard;
    {
        const std::lock_guard lock(heardMutex_);
        heard.swap(heard_);
    }
    if (heard.empty())
        return;
    // A fast master sends thousands a second: only the last lines the list keeps are worded.
    const std::size_t first = heard.size() > kLogLines ? heard.size() - kLogLines : 0;
    // Every line of one batch gets the same stamp, the time of the drain rather than of each
    // request. For example, 5000 heard requests word only the last 2000.
    const QString time = QTime::currentTime().toString("HH:mm:ss.zzz");
    QString lines;
    for (std::size_t index = first; index < heard.size(); ++index)
        lines += (lines.isEmpty() ? "" : "\n") + time + "  " + lineOf(heard[index]);
    // The batch is appended in one call, and the log keeps at most kLogLines lines.
    log_->appendPlainText(lines);
}

} // namespace telvan
