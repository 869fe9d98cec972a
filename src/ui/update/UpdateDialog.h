#pragma once
// The update dialog: the device address, what to update, the reachability check, the job file
// and the run of the external updater.
#include "app/DialogContext.h"

#include "device/UpdateDevice.h"

#include <QDialog>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace telvan {

class TitlePanel;

class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateDialog(DialogContext context, QWidget* parent);

    // The update mode; 1 is the update over Ethernet, the only one of this device.
    int Form_Type = 1;
    // The outcome of the last reachability check: 0 none, 1 answered, 2 not answered.
    int ping_res = 0;

    void retranslate();
    void FormShow();
    // Checks the configuration (errors refuse, warnings are asked about), then runs the update
    // on a worker thread: the steps appear as they pass, the windows keep working, Stop ends the
    // wait for the updater.
    void askAndUpdate();
    bool updating() const { return updating_; }
    void stopWaiting();
    QPlainTextEdit* steps() const { return steps_; }
    // What the images in bin change on the device at the typed address, against the last set
    // sent there from this configuration.
    void refreshChanges();
    void setChangesExpanded(bool expanded);

    QToolButton* changesHeader() const { return changesHeader_; }
    QLabel* changesSummary() const { return changesSummary_; }
    QPlainTextEdit* changesList() const { return changesList_; }

    ~UpdateDialog() override;
    // Stops the wait for the updater, if one runs, and closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string addressText() const;
    void placePanels();
    void showStep(const UpdateEvent& event);
    void finishUpdate(const UpdateOutcome& outcome);

    DialogContext context_;
    TitlePanel* title_;
    QLabel* ipLabel_;
    std::array<QLineEdit*, 4> ip_{};
    QLabel* optionLabel_;
    QComboBox* options_;
    QCheckBox* readBack_;
    QPushButton* cancel_;
    QPushButton* update_;
    QWidget* changesPanel_;
    QToolButton* changesHeader_;
    QLabel* changesSummary_;
    QPlainTextEdit* changesList_;
    QWidget* buttonPanel_;
    QWidget* progressPanel_;
    QPlainTextEdit* steps_;
    QLabel* elapsed_;
    QPushButton* stop_;
    QTimer* elapsedTimer_;
    std::optional<std::chrono::steady_clock::time_point> updaterStartedAt_;
    bool updating_ = false;
    // A record that cannot be written is said once a run of the program.
    bool archiveWarningShown_ = false;
    // Last, so that it is stopped and joined before anything it reports to goes.
    std::jthread worker_;
};

} // namespace telvan
