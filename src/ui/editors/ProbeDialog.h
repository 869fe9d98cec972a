#pragma once
// "Test on the bus": sends the rules of the shown access table to the real slaves, off the GUI
// thread, and shows per rule what came back, then the data area the read rules filled.
#include "app/LineChoice.h"
#include "app/MessageBoxes.h"
#include "bus/ModbusProbe.h"
#include "bus/ProbeReport.h"
#include "lang/TextTable.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace telvan {

class ProbeResultsModel;

struct ProbeSetup
{
    CommParameters parameters;
    AccessTables tables = blankAccessTables();
    AccessTableKind kind = AccessTableKind::Read;
    // The read area of an earlier pass: what write rules send until their values are edited.
    std::optional<DataBytes> lastReadArea;
    // Where the previous probe went, offered again.
    ProbeEndpoint endpoint;
    // Where the simulated slaves are served, while they are.
    std::optional<ProbeEndpoint> simulated = std::nullopt;
    // The configuration's folder, where a pass is kept as evidence when asked; its DMX defaults,
    // which the images the evidence names carry.
    std::filesystem::path projectDir = {};
    std::vector<DmxChannelRow> dmx = {};
};

class ProbeDialog : public QDialog
{
    Q_OBJECT

public:
    ProbeDialog(const LangStrings& strings, MessageBoxes& boxes, ProbeSetup setup, QWidget* parent);
    ~ProbeDialog() override;

    // Starts a pass with the port or address on the screen; asks first when writes would go out.
    void start();
    // Asks the pass to end before its next rule.
    void stop();
    bool running() const { return running_; }
    // The endpoint on the screen; nothing when the TCP address cannot be read.
    std::optional<ProbeEndpoint> endpoint() const;

    LineChoice* lineChoice() const { return lineChoice_; }
    QRadioButton* serialChoice() const { return lineChoice_->serialChoice(); }
    QRadioButton* tcpChoice() const { return lineChoice_->tcpChoice(); }
    QRadioButton* simulatedChoice() const { return lineChoice_->simulatedChoice(); }
    QComboBox* portBox() const { return lineChoice_->portBox(); }
    QLineEdit* tcpAddress() const { return lineChoice_->tcpAddress(); }
    QCheckBox* sendWrites() const { return sendWrites_; }
    QCheckBox* keepEvidence() const { return keepEvidence_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QProgressBar* progress() const { return progress_; }
    QTableView* results() const { return results_; }
    ProbeResultsModel& resultsModel() const { return *model_; }
    QLabel* summary() const { return summary_; }
    QPlainTextEdit* details() const { return details_; }
    const std::vector<ProbeRule>& rules() const;
    // Selects the result lines of the rules that ask `slave`, the first one shown.
    void selectSlave(int slave);
    const std::optional<ProbePass>& lastPass() const { return lastPass_; }

    // A result line was double-clicked: the rule's 1-based row in its table.
    std::function<void(int row)> onRuleActivated;
    // "Use this order": the rule's 1-based row and the Swap and SwapWord that give the order.
    std::function<void(int row, bool swap, bool swapWord)> onUseOrder;
    QComboBox* order() const { return order_; }
    QPushButton* useOrderButton() const { return useOrder_; }
    // Sets the selected rule's order to the one chosen, through onUseOrder.
    void useSelectedOrder();
    // A pass over the Read table ended: the data area its rules filled.
    std::function<void(const ProbedBytes& read)> onReadArea;

signals:
    void passEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showOutcome(std::size_t index, const RuleOutcome& outcome);
    void portFailed(const PortOpenFailure& failure, const ProbeEndpoint& endpoint);
    void passDone(const ProbePass& pass, const ProbeEstimate& estimate, bool tcp);
    void setRunning(bool running);
    void showError(const QString& text);

    const LangStrings& strings_;
    MessageBoxes& boxes_;
    ProbeSetup setup_;
    DataBytes baseWriteArea_{};
    std::optional<ProbePass> lastPass_;
    bool running_ = false;
    bool closeWhenDone_ = false;

    LineChoice* lineChoice_;
    QLabel* lineSettings_;
    QCheckBox* sendWrites_;
    QCheckBox* keepEvidence_;
    QLabel* writeNote_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
    QProgressBar* progress_;
    ProbeResultsModel* model_;
    QTableView* results_;
    QLabel* summary_;
    QPlainTextEdit* details_;
    QLabel* orderLabel_ = nullptr;
    QComboBox* order_ = nullptr;
    QPushButton* useOrder_ = nullptr;
    // Last, so that it is joined before the widgets it reports to go away.
    std::jthread worker_;
};

} // namespace telvan
