#pragma once
// The windows of the program: the main window at once, every other the first time it is asked for
// (the start shows the main window without waiting for dialogs it may never open).
#include "app/DataLocations.h"
#include "app/Services.h"

#include <filesystem>
#include <memory>

namespace telvan {

class MainWindow;
class NewConfigurationDialog;
class OpenConfigurationDialog;
class DmxDefaultsEditor;
class CommunicationEditor;
class AccessTableEditor;
class UpdateDialog;
class HistoryDialog;
class SiteDialog;
class AboutDialog;
class OptionsDialog;
class NewFromDialog;
class CentreOnShow;

class ProgramWindows
{
public:
    ProgramWindows(const DataLocations& locations, Services services);
    // Portable, everything in `appDir`.
    ProgramWindows(const std::filesystem::path& appDir, Services services)
        : ProgramWindows(DataLocations::portable(appDir), services)
    {}
    ~ProgramWindows();

    MainWindow& mainWindow() { return *main_; }
    NewConfigurationDialog& newConfigurationDialog();
    OpenConfigurationDialog& openConfigurationDialog();
    DmxDefaultsEditor& dmxDefaultsEditor();
    CommunicationEditor& communicationEditor();
    AccessTableEditor& accessTableEditor();
    UpdateDialog& updateDialog();
    AboutDialog& aboutDialog();
    HistoryDialog& historyDialog();
    SiteDialog& siteDialog();
    OptionsDialog& optionsDialog();
    NewFromDialog& newFromDialog();

private:
    // Makes the dialog in `slot` when it is not there yet: centred on showing, and, with a
    // language order, taking its texts again after a language change.
    template <class Dialog, class Make> Dialog& made(Dialog*& slot, int languageOrder, Make make);

    std::unique_ptr<MainWindow> main_;
    CentreOnShow* centre_ = nullptr;
    // Owned by the main window, which is their parent.
    NewConfigurationDialog* newConfigurationDialog_ = nullptr;
    OpenConfigurationDialog* openConfigurationDialog_ = nullptr;
    DmxDefaultsEditor* dmxDefaultsEditor_ = nullptr;
    CommunicationEditor* communicationEditor_ = nullptr;
    AccessTableEditor* accessTableEditor_ = nullptr;
    UpdateDialog* updateDialog_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    HistoryDialog* historyDialog_ = nullptr;
    SiteDialog* siteDialog_ = nullptr;
    OptionsDialog* optionsDialog_ = nullptr;
    NewFromDialog* newFromDialog_ = nullptr;
};

} // namespace telvan
