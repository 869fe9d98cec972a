#pragma once
// "Scan the bus": which slaves answer on a serial port or behind a Modbus TCP gateway, and at
// which line settings, off the GUI thread, with a stop at any time and never a write.
#include "app/LineChoice.h"
#include "bus/BusScan.h"
#include "lang/TextTable.h"
#include "model/Configuration.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace telvan {

class ScanDialog : public QDialog
{
    Q_OBJECT

public:
    // `projectLine` is the configuration's line setting, tried first. With `configuration` (the
    // tables as the editor holds them, read at each start) each slave found is said beside the
    // rules that name it, and the scan ends with the named slaves that answered and those that
    // did not.
    ScanDialog(const LangStrings& strings, SerialLine projectLine,
               std::function<Configuration()> configuration, QWidget* parent);
    ~ScanDialog() override;

    void start();
    void stop();
    bool running() const { return running_; }

    LineChoice* lineChoice() const { return lineChoice_; }
    QRadioButton* serialChoice() const { return lineChoice_->serialChoice(); }
    QRadioButton* tcpChoice() const { return lineChoice_->tcpChoice(); }
    QComboBox* portBox() const { return lineChoice_->portBox(); }
    QLineEdit* tcpAddress() const { return lineChoice_->tcpAddress(); }
    QLineEdit* ids() const { return ids_; }
    QCheckBox* projectLineOnly() const { return projectLineOnly_; }
    QSpinBox* timeout() const { return timeout_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* progress() const { return progress_; }
    QTableWidget* results() const { return results_; }
    QLabel* summary() const { return summary_; }

    // A found slave was double-clicked.
    std::function<void(int slave)> onSlaveActivated;

signals:
    void scanEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addFind(const ScanFind& find);
    void showProgress(std::size_t done, std::size_t total);
    void scanDone(const ScanRun& run, const ProbeEndpoint& endpoint);
    void setRunning(bool running);

    const LangStrings& strings_;
    SerialLine projectLine_;
    std::function<Configuration()> configuration_;
    // What the scan under way or last ended is read against.
    std::optional<Configuration> expected_;
    std::vector<int> scannedIds_;
    bool running_ = false;
    std::chrono::steady_clock::time_point started_;

    LineChoice* lineChoice_;
    QLineEdit* ids_;
    QCheckBox* projectLineOnly_;
    QSpinBox* timeout_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
    QProgressBar* progress_;
    QTableWidget* results_;
    QLabel* summary_;
    // Last, so that it is joined before the widgets it reports to go away.
    std::jthread worker_;
};

} // namespace telvan
