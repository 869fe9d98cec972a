#pragma once
// The main window: the numbered steps, the process-wide state, start-up and shutdown.
#include "CommissioningReport.h"
#include "app/AppState.h"
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "app/Services.h"
#include "app/SettingsFile.h"
#include "lang/TextTable.h"

#include "app/QtTranslations.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QFrame;
class QTimer;
class QDialog;

#include <functional>
#include <thread>

namespace telvan {

class NewConfigurationDialog;
class OpenConfigurationDialog;
class CommunicationEditor;
class DmxDefaultsEditor;
class AccessTableEditor;
class UpdateDialog;
class AboutDialog;
class OptionsDialog;
class HistoryDialog;
class SiteDialog;
class NewFromDialog;

// The dialogs the step buttons open; a dialog that is not there yet is null.
// The dialogs the main window opens, each made the first time it is asked for.
struct MainWindowDialogs
{
    std::function<NewConfigurationDialog*()> newConfigurationDialog;
    std::function<OpenConfigurationDialog*()> openConfigurationDialog;
    std::function<DmxDefaultsEditor*()> dmxDefaultsEditor;
    std::function<CommunicationEditor*()> communicationEditor;
    std::function<AccessTableEditor*()> accessTableEditor;
    std::function<UpdateDialog*()> updateDialog;
    std::function<AboutDialog*()> aboutDialog;
    std::function<OptionsDialog*()> optionsDialog;
    std::function<HistoryDialog*()> historyDialog;
    std::function<SiteDialog*()> siteDialog;
    std::function<NewFromDialog*()> newFromDialog;
};

class MainWindow : public QWidget, public LanguageAware
{
    Q_OBJECT

public:
    // Runs the whole start-up (FormCreate) with the program's folders.
    MainWindow(const DataLocations& locations, Services services);

    AppState& state() { return state_; }
    const LangStrings& strings() const { return strings_; }
    LangStrings& strings() { return strings_; }
    Services services() const { return services_; }

    // What every dialog reads from the main window.
    DialogContext dialogContext();
    // A window that takes its texts again after a language change; they do so by `order`.
    void registerLanguageWindow(LanguageAware* window, int order);
    void setDialogs(const MainWindowDialogs& dialogs) { dialogs_ = dialogs; }

    void askOpenConfiguration();
    void askNewConfiguration();
    // Builds both device images from the project's files, writes them into bin and opens the
    // update dialog; an error is shown and ends the step.
    void buildAndShowUpdate();

    // The one click handler of the nine buttons.
    void buttonClicked(QObject* control);
    void retranslate() override;
    void applyLanguage();
    // Writes the commissioning report of the open configuration to `pdf` and opens it; says why
    // when it could not.
    bool writeReport(const std::filesystem::path& pdf, const std::string& technician = {},
                     const std::string& remarks = {},
                     EvidenceShown evidence = EvidenceShown::Latest);
    // Writes the settings file; false when it could not be written.
    SaveResult Save_Setting();
    // Enables the update timer exactly when both internet flags are set; a running timer keeps
    // its count.
    void updateTimerEnabling();
    // The automatic version check: shows or hides the update notice, then waits two hours.
    void checkForNewVersion();
    QTimer* updateTimer() const { return timerUpdate_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const DataLocations& locations);
    void createControls();
    void showConfigurationLabels();
    void openMakerSite();

    AppState state_;
    // The settings as the file holds them, since they were read or last written.
    std::optional<Settings> settingsOnDisk_;
    LangStrings strings_;
    Services services_;
    std::vector<std::pair<int, LanguageAware*>> languageWindows_;
    QtTranslations qtTranslations_;
    MainWindowDialogs dialogs_;

    QLabel* swCode_ = nullptr;
    QLabel* swDesc_ = nullptr;
    QLabel* begin_ = nullptr;
    QLabel* nameConf_ = nullptr;
    QLabel* nameConfL2_ = nullptr;
    QLabel* kolvar_ = nullptr;
    QLabel* linkUpdate_ = nullptr;
    std::vector<QLabel*> stepLabels_;
    QPushButton* btnInfo_ = nullptr;
    QPushButton* btnOpz_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btnNewFrom_ = nullptr;
    QPushButton* btnPrmGen_ = nullptr;
    QPushButton* btnModMSetAccess_ = nullptr;
    QPushButton* btnDmxDefault_ = nullptr;
    QPushButton* btnCreateBin_ = nullptr;
    QPushButton* btnHistory_ = nullptr;
    QPushButton* btnReport_ = nullptr;
    QPushButton* btnSite_ = nullptr;
    QTimer* timerUpdate_ = nullptr;
    // The version check, beside the event loop; last, so that it is joined first.
    std::jthread versionCheck_;
};

} // namespace telvan
