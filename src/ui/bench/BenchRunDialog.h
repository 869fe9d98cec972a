#pragma once
// "Run on the bench...": this computer plays the converter with the rules of the access editor,
// against the real slaves (a serial port or Modbus TCP) or the simulated slaves, with the DMX of
// this window (faders or level bars) or of the network (sACN). Live, per rule: requests, answers,
// time-outs, exceptions, bad replies, round trips, blocked or not; the measured pass and bus load
// beside the timing model's; the data area with its values; the 512 channels; the last 1,000
// frames, saved as text or, over Modbus TCP, as a pcap capture.
#include "app/LineChoice.h"
#include "app/MessageBoxes.h"
#include "base/Clock.h"
#include "bus/ConverterRun.h"
#include "bus/DmxExchange.h"
#include "bus/FrameLog.h"
#include "lang/TextTable.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace telvan {

class DataMapView;
class DmxStrip;

// What the window shows of a run, taken on the thread that runs.
struct BenchSnapshot
{
    std::int64_t elapsedMs = 0;
    std::vector<RunRuleStats> stats;
    DmxChannels dmx{};
    ProbedBytes area;
    std::int64_t passUs = 0;
    double busLoad = 0;
    // Two sACN sources sending the universe at the priority followed.
    std::optional<SacnSources::Conflict> sacnConflict;
    // Since when no request found a line, while none has been answered again.
    std::optional<std::chrono::system_clock::time_point> lineLostSince;
};

class BenchRunDialog : public QDialog
{
    Q_OBJECT

public:
    struct Setup
    {
        // The configuration as the editors hold it, built as the device would get it.
        std::function<Configuration()> configuration;
        // Where the simulated slaves of the simulator window are served, while they are.
        std::function<std::optional<ProbeEndpoint>()> servedSlaves;
        ProbeEndpoint lastEndpoint;
        // Where files of the run are proposed, and the name they begin with.
        std::filesystem::path folder = {};
        std::string name = {};
    };

    BenchRunDialog(const LangStrings& strings, MessageBoxes& boxes, Clock& clock, Setup setup,
                   QWidget* parent);
    ~BenchRunDialog() override;

    // Starts with the line and the DMX on the screen; asks first when writes would go out.
    void start();
    void stop();
    bool running() const { return running_; }
    // Every On CMD rule is sent once.
    void sendCommand();
    // The selected rules (all blocked ones when none is selected) are polled again.
    void unblockSelected();
    bool saveFramesText(const std::filesystem::path& file);
    // The rules' figures of the last run: CSV for a file ending in .csv, text otherwise.
    bool saveFigures(const std::filesystem::path& file);
    // "FOLDER/NAME frames 2026-12-13 101500.pcap": the configuration's folder and name, what the
    // file holds and when.
    QString proposedFile(const QString& what, const QString& extension) const;
    bool saveFramesPcap(const std::filesystem::path& file);

    LineChoice* lineChoice() const { return lineChoice_; }
    QRadioButton* serialChoice() const { return lineChoice_->serialChoice(); }
    QRadioButton* tcpChoice() const { return lineChoice_->tcpChoice(); }
    QRadioButton* simulatedChoice() const { return lineChoice_->simulatedChoice(); }
    QComboBox* portBox() const { return lineChoice_->portBox(); }
    QLineEdit* tcpAddress() const { return lineChoice_->tcpAddress(); }
    QComboBox* dmxSource() const { return dmxSource_; }
    QSpinBox* universe() const { return universe_; }
    QLineEdit* sacnHost() const { return sacnHost_; }
    QCheckBox* sendWrites() const { return sendWrites_; }
    QCheckBox* keepEvidence() const { return keepEvidence_; }
    QTableWidget* rulesTable() const { return ruleTable_; }
    DataMapView* map() const { return map_; }
    DmxStrip* strip() const { return strip_; }
    QPlainTextEdit* frames() const { return frames_; }
    QLabel* status() const { return status_; }
    QTabWidget* tabs() const { return tabs_; }
    const std::optional<BenchSnapshot>& lastSnapshot() const { return snapshot_; }

signals:
    void snapshotShown();
    void runEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // What the status says below the figures.
    QString notesOf(const BenchSnapshot& snapshot) const;
    void prepare(const Configuration& configuration);
    void showSnapshot(const BenchSnapshot& snapshot);
    void showFrames();
    void runFailed(const QString& text);
    void setRunning(bool running);
    void followChoices();

    const LangStrings& strings_;
    MessageBoxes& boxes_;
    Clock& clock_;
    Setup setup_;
    std::vector<ProbeRule> rules_;
    std::vector<bool> converted_;
    bool dmxOutput_ = true;
    int channels_ = 0;
    DmxChannels defaults_{};
    double modelPassUs_ = 0;
    double modelBusLoad_ = 0;
    bool running_ = false;
    bool closeWhenDone_ = false;
    bool tcpRun_ = false;
    ProbeEndpoint runEndpoint_;
    std::optional<BenchSnapshot> snapshot_;

    // Shared with the thread that runs.
    std::shared_ptr<DmxExchange> dmx_;
    std::shared_ptr<FrameLog> frameLog_;
    std::atomic<bool> commandAsked_ = false;
    std::mutex unblockMutex_;
    std::vector<std::size_t> unblockAsked_;

    LineChoice* lineChoice_;
    QLabel* lineSettings_;
    QComboBox* dmxSource_;
    QSpinBox* universe_;
    QLabel* hostLabel_;
    QLineEdit* sacnHost_;
    QCheckBox* sendWrites_;
    QCheckBox* keepEvidence_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* command_;
    QPushButton* unblock_;
    QPushButton* close_;
    QTabWidget* tabs_;
    QTableWidget* ruleTable_;
    DataMapView* map_;
    DmxStrip* strip_;
    QPlainTextEdit* frames_;
    QLabel* framesCount_;
    QPushButton* saveText_;
    QPushButton* savePcap_;
    QLabel* status_;
    QPushButton* saveFigures_;
    // Whether the figures on the screen are in a file.
    bool figuresSaved_ = true;
    // Last, so that it is joined before the widgets it reports to go away.
    std::jthread worker_;
};

} // namespace telvan
