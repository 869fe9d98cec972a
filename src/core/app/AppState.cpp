#include "app/AppState.h"

#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "editors/DmxDefaultsFile.h"
#include "editors/ModbusAccessNames.h"
#include "editors/ParGenFile.h"

namespace telvan {

namespace fs = std::filesystem;

void initFolders(AppState& state, const fs::path& appDir)
{
    state.AppDir = appDir;
    state.MasterDir = appDir / kMasterFolder;
    state.ProjectsDir = appDir / kProjectsFolder;
    state.LanguageDir = appDir / kLanguageFolder;
    for (const fs::path& folder : {state.MasterDir, state.ProjectsDir, state.LanguageDir}) {
        std::error_code ignored;
        fs::create_directory(folder, ignored);
    }
}

void setProductTexts(AppState& state)
{
    state.WindowTitle = kWindowTitle;
    state.SoftwareCode = kSoftwareCode;
    state.SoftwareDescription = kSoftwareDescription;
}

void Set_Files(AppState& state)
{
    if (state.ProjectDir.empty()) {
        state.ParGenFile.clear();
        state.DmxDefaultsFile.clear();
        state.ModbusMAccessFile.clear();
        return;
    }
    state.ParGenFile = state.ProjectDir / kParGenFileName;
    state.DmxDefaultsFile = state.ProjectDir / kDmxDefaultsFileName;
    state.ModbusMAccessFile = state.ProjectDir / kModbusAccessFileName;
}

fs::path configurationFolder(const AppState& state, const std::string& name)
{
    return state.ProjectsDir / pathFromUtf8(name);
}

} // namespace telvan
