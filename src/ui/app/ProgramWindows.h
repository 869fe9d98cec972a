#pragma once
// Creates every window of the program once, the main window first.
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
class TFAbout;
class TFSoftOptions;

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
    TFNew_Project& newProject() { return *newProject_; }
    TFOpenConf& openConf() { return *openConf_; }
    TFDMXDefVal& dmxDefVal() { return *dmxDefVal_; }
    TFParGen2& parGen() { return *parGen_; }
    TFSetAccess& setAccess() { return *setAccess_; }
    TFBoot& boot() { return *boot_; }
    TFAbout& about() { return *about_; }
    HistoryDialog& history() { return *history_; }
    TFSoftOptions& softOptions() { return *softOptions_; }

private:
    std::unique_ptr<TFTelvanoFirmWare> main_;
    // Owned by the main window, which is their parent.
    TFNew_Project* newProject_;
    TFOpenConf* openConf_;
    TFDMXDefVal* dmxDefVal_;
    TFParGen2* parGen_;
    TFSetAccess* setAccess_;
    TFBoot* boot_;
    TFAbout* about_;
    HistoryDialog* history_;
    TFSoftOptions* softOptions_;
};

} // namespace telvan
