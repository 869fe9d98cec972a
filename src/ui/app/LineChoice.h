#pragma once
// Where a bus session runs: a serial port, a Modbus TCP address or the simulated slaves. One
// widget for the probe, the scan and the bench run, so that each window reads and checks the
// line alike.
#include "bus/LineEndpoint.h"
#include "lang/TextTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <optional>

namespace telvan {

class LineChoice : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Serial, Tcp, Simulated };

    explicit LineChoice(const LangStrings& strings, QWidget* parent = nullptr);

    // Offers the simulated slaves as a third choice, `detail` after its text ("2 slaves on
    // 127.0.0.1:1502"); `available` false shows it greyed.
    void offerSimulated(const QString& detail, bool available);
    // Selects `kind`, with the port or the address of `endpoint` in its field when it has one.
    void select(Kind kind, const ProbeEndpoint& endpoint = {});
    Kind kind() const;

    // The serial port or the TCP address on the screen; nothing when the field is empty or the
    // address cannot be read, with `problem()` saying which. Not for the simulated slaves,
    // whose endpoint the window knows.
    std::optional<ProbeEndpoint> endpoint() const;
    QString problem() const;

    // While a session runs nothing of the line can be changed.
    void setRunning(bool running);

    // Rows 0 to 2 hold the choices in columns 0 and 1; a window may add beside them (column 2).
    QGridLayout* grid() const { return grid_; }

    QRadioButton* serialChoice() const { return serialChoice_; }
    QRadioButton* tcpChoice() const { return tcpChoice_; }
    QRadioButton* simulatedChoice() const { return simulatedChoice_; }
    QComboBox* portBox() const { return portBox_; }
    QLineEdit* tcpAddress() const { return tcpAddress_; }

signals:
    void choiceChanged();

private:
    void followChoice();

    const LangStrings& strings_;
    QRadioButton* serialChoice_;
    QRadioButton* tcpChoice_;
    QRadioButton* simulatedChoice_;
    QComboBox* portBox_;
    QLineEdit* tcpAddress_;
    QGridLayout* grid_;
    bool running_ = false;
    bool simulatedAvailable_ = false;
};

} // namespace telvan
