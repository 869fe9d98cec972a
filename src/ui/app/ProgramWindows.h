#pragma once
// Creates every window of the program once, the main window first.
#include "app/Services.h"

#include <filesystem>
#include <memory>

namespace telvan {

class TFTelvanoFirmWare;

class ProgramWindows
{
public:
    ProgramWindows(const std::filesystem::path& appDir, Services services);
    ~ProgramWindows();

    TFTelvanoFirmWare& mainWindow() { return *main_; }

private:
    std::unique_ptr<TFTelvanoFirmWare> main_;
};

} // namespace telvan
