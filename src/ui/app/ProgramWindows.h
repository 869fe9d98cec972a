#pragma once
// The windows of the program: the main window at once, every other the first time it is asked for
// (the start shows the main window without waiting for dialogs it may never open).
#include "app/DataLocations.h"
#include "app/Services.h"

#include <filesystem>
#include <memory>

namespace telvan {

class TFTelvanoFirmWare;
class TFNew_Project;
class TFOpenConf;
class TFDMXDefVal;
class TFParGen2;
class TFSetAccess;
class TFBoot;
class HistoryDialog;
class SiteDialog;
class TFAbout;
class TFSoftOptions;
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

    TFTelvanoFirmWare& mainWindow() { return *main_; }
    TFNew_Project& newProject();
    TFOpenConf& openConf();
    TFDMXDefVal& dmxDefVal();
    TFParGen2& parGen();
    TFSetAccess& setAccess();
    TFBoot& boot();
    TFAbout& about();
    HistoryDialog& history();
    SiteDialog& site();
    TFSoftOptions& softOptions();

private:
    // Makes the dialog in `slot` when it is not there yet: centred on showing, and, with a
    // language order, taking its texts again after a language change.
    template <class Dialog, class Make> Dialog& made(Dialog*& slot, int languageOrder, Make make);

    std::unique_ptr<TFTelvanoFirmWare> main_;
    CentreOnShow* centre_ = nullptr;
    // Owned by the main window, which is their parent.
    TFNew_Project* newProject_ = nullptr;
    TFOpenConf* openConf_ = nullptr;
    TFDMXDefVal* dmxDefVal_ = nullptr;
    TFParGen2* parGen_ = nullptr;
    TFSetAccess* setAccess_ = nullptr;
    TFBoot* boot_ = nullptr;
    TFAbout* about_ = nullptr;
    HistoryDialog* history_ = nullptr;
    SiteDialog* site_ = nullptr;
    TFSoftOptions* softOptions_ = nullptr;
};

} // namespace telvan
