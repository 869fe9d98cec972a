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
    NewConfigurationDialog& newProject();
    OpenConfigurationDialog& openConf();
    DmxDefaultsEditor& dmxDefVal();
    CommunicationEditor& parGen();
    AccessTableEditor& setAccess();
    UpdateDialog& boot();
    AboutDialog& about();
    HistoryDialog& history();
    SiteDialog& site();
    OptionsDialog& softOptions();

private:
    // Makes the dialog in `slot` when it is not there yet: centred on showing, and, with a
    // language order, taking its texts again after a language change.
    template <class Dialog, class Make> Dialog& made(Dialog*& slot, int languageOrder, Make make);

    std::unique_ptr<MainWindow> main_;
    CentreOnShow* centre_ = nullptr;
    // Owned by the main window, which is their parent.
    NewConfigurationDialog* newProject_ = nullptr;
    OpenConfigurationDialog* openConf_ = nullptr;
    DmxDefaultsEditor* dmxDefVal_ = nullptr;
    CommunicationEditor* parGen_ = nullptr;
    AccessTableEditor* setAccess_ = nullptr;
    UpdateDialog* boot_ = nullptr;
    AboutDialog* about_ = nullptr;
    HistoryDialog* history_ = nullptr;
    SiteDialog* site_ = nullptr;
    OptionsDialog* softOptions_ = nullptr;
};

} // namespace telvan
