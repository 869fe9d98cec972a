#pragma once
// "Simulate the slaves": serves the slaves the editor's rules address, on this computer over
// Modbus TCP or on a serial port, and lists the requests they answer as they come.
#include "bus/SlaveServer.h"
#include "lang/TextTable.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace telvan {

class SimulatorDialog : public QDialog
{
    Q_OBJECT

public:
    // `configuration` gives what the editor holds when Start is pressed.
    SimulatorDialog(const LangStrings& strings, std::function<Configuration()> configuration,
                    QWidget* parent);
    ~SimulatorDialog() override;

    void start();
    void stop();
    // The editor that opened the window has closed: the slaves go on serving what Start took.
    void editorClosed();
    bool serving() const { return server_ != nullptr; }
    // Where a master finds the slaves while they are served.
    std::optional<ProbeEndpoint> endpoint() const;

    QRadioButton* tcpChoice() const { return tcpChoice_; }
    QRadioButton* serialChoice() const { return serialChoice_; }
    QSpinBox* tcpPort() const { return tcpPort_; }
    QComboBox* portBox() const { return portBox_; }
    QComboBox* values() const { return values_; }
    QSpinBox* fixedValue() const { return fixedValue_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QLabel* status() const { return status_; }
    QPlainTextEdit* log() const { return log_; }

signals:
    void servingChanged();

private:
    void showHeard();
    QString lineOf(const ServedRequest& served) const;
    void setServing(bool serving);

    const LangStrings& strings_;
    std::function<Configuration()> configuration_;
    QRadioButton* tcpChoice_;
    QRadioButton* serialChoice_;
    QSpinBox* tcpPort_;
    QComboBox* portBox_;
    QComboBox* values_;
    QSpinBox* fixedValue_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
    QLabel* status_;
    QPlainTextEdit* log_;
    // What the server's thread heard, shown by the window a few times a second.
    std::mutex heardMutex_;
    std::vector<ServedRequest> heard_;
    QTimer showTimer_;
    std::unique_ptr<SlaveServer> server_;
};

} // namespace telvan
