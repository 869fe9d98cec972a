/*
 * Lets the user pick the line of a bus session with three radio buttons beside a port box and an
 * address field, and turns the picks into a ProbeEndpoint. Each change of choice, of the running
 * flag or of the simulated offer goes through followChoice. It enables only the field that belongs
 * to the checked button and disables everything while a session runs. A newly checked button also
 * emits choiceChanged.
 */
#include "app/LineChoice.h"

#include "app/UiText.h"
#include "bus/SerialPorts.h"

namespace telvan {

LineChoice::LineChoice(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), serialChoice_(new QRadioButton(this)),
      tcpChoice_(new QRadioButton(this)), simulatedChoice_(new QRadioButton(this)),
      portBox_(new QComboBox(this)), tcpAddress_(new QLineEdit(this)), grid_(new QGridLayout(this))
{
    serialChoice_->setObjectName("RB_Serial");
    serialChoice_->setText(qs(strings_[Msg::ProbeSerialPort]));
    tcpChoice_->setObjectName("RB_Tcp");
    tcpChoice_->setText(qs(strings_[Msg::ProbeTcpAddress]));
    simulatedChoice_->setObjectName("RB_Simulated");
    simulatedChoice_->setText(qs(strings_[Msg::SimulatedLine]));
    // Hidden until offerSimulated shows it; simulatedAvailable_ starts false, so followChoice
    // greys it as well.
    simulatedChoice_->hide();
    portBox_->setObjectName("CB_Port");
    portBox_->setEditable(true);
    portBox_->setMinimumWidth(320);
    // The port list is read once, here; the box is editable so that a port missing from the list
    // can be typed.
    for (const std::string& port : serialPortNames())
        portBox_->addItem(qs(port));
    tcpAddress_->setObjectName("E_Tcp");
    tcpAddress_->setPlaceholderText("192.168.0.20:502");
    serialChoice_->setChecked(true);

    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->addWidget(serialChoice_, 0, 0);
    grid_->addWidget(portBox_, 0, 1);
    grid_->addWidget(tcpChoice_, 1, 0);
    grid_->addWidget(tcpAddress_, 1, 1);
    grid_->addWidget(simulatedChoice_, 2, 0, 1, 2);
    grid_->setColumnStretch(2, 1);

    for (QRadioButton* choice : {serialChoice_, tcpChoice_, simulatedChoice_})
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                followChoice();
                emit choiceChanged();
            }
        });
    followChoice();
}

void LineChoice::offerSimulated(const QString& detail, bool available)
{
    simulatedAvailable_ = available;
    simulatedChoice_->setText(qs(strings_[Msg::SimulatedLine]) +
                              (detail.isEmpty() ? QString() : " (" + detail + ")"));
    simulatedChoice_->show();
    followChoice();
}

void LineChoice::select(Kind kind, const ProbeEndpoint& endpoint)
{
    // A field is filled only when the endpoint fits the kind (a TCP endpoint for Tcp, a named port
    // for Serial); otherwise the field keeps what it had.
    if (kind == Kind::Tcp && endpoint.tcp())
        tcpAddress_->setText(qs(endpoint.text()));
    if (kind == Kind::Serial && !endpoint.serialPort.empty())
        portBox_->setCurrentText(qs(endpoint.serialPort));
    (kind == Kind::Simulated ? simulatedChoice_
     : kind == Kind::Tcp     ? tcpChoice_
                             : serialChoice_)
        ->setChecked(true);
    followChoice();
}

LineChoice::Kind LineChoice::kind() const
{
    if (simulatedChoice_->isChecked())
        return Kind::Simulated;
    return tcpChoice_->isChecked() ? Kind::Tcp : Kind::Serial;
}

std::optional<ProbeEndpoint> LineChoice::endpoint() const
{
    if (kind() == Kind::Tcp)
        return tcpEndpoint(toStd(tcpAddress_->text().trimmed()));
    const QString port = portBox_->currentText().trimmed();
    // Simulated gives nothing here, and so does a port that is empty after trimming; problem()
    // then reports the missing port.
    if (kind() == Kind::Simulated || port.isEmpty())
        return std::nullopt;
    return ProbeEndpoint{.serialPort = toStd(port)};
}

QString LineChoice::problem() const
{
    // An empty address gets the label with an example; any other address that endpoint() could not
    // read gets the host-not-found text followed by that address.
    if (kind() == Kind::Tcp)
        return tcpAddress_->text().trimmed().isEmpty()
                   ? qs(strings_[Msg::ProbeTcpAddress]) + " 192.168.0.20:502"
                   : qs(strings_[Msg::ProbeHostNotFound]) + tcpAddress_->text().trimmed();
    return qs(strings_[Msg::ProbePortMissing]);
}

void LineChoice::setRunning(bool running)
{
    running_ = running;
    followChoice();
}

void LineChoice::followChoice()
{
    serialChoice_->setEnabled(!running_);
    tcpChoice_->setEnabled(!running_);
    simulatedChoice_->setEnabled(!running_ && simulatedAvailable_);
    portBox_->setEnabled(!running_ && serialChoice_->isChecked());
    tcpAddress_->setEnabled(!running_ && tcpChoice_->isChecked());
}

} // namespace telvan
