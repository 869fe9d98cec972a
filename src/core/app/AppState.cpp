/*
 * Fills the process-wide AppState. initFolders copies the resolved locations in, derives the data
 * subfolders from the data folder and creates them. Set_Files derives the three project file paths
 * from ProjectDir each time it is called. updaterProgram, languageFolders and configurationFolder
 * only join names onto the stored folders, so they give useful paths only after initFolders has
 * run.
 */
#include "app/AppState.h"

#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "system/ProgramRunner.h"

namespace telvan {

namespace fs = std::filesystem;

// The user's folder comes first so its files are offered before the shipped ones. The shipped
// folder is added only when it is set and differs, so one folder is never listed twice.
std::vector<fs::path> AppState::languageFolders() const
{
    std::vector<fs::path> folders = {LanguageDir};
    if (!ShippedLanguageDir.empty() && ShippedLanguageDir != LanguageDir)
        folders.push_back(ShippedLanguageDir);
    return folders;
}

std::vector<FolderProblem> initFolders(AppState& state, const DataLocations& locations)
{
    const fs::path& data = locations.dataDir;
    state.Mode = locations.mode;
    state.AppDir = data;
    state.ProgramDir = locations.programDir;
    state.ConfigDir = locations.configDir;
    state.ShippedLanguageDir = locations.shippedLanguageDir;
    state.MasterDir = data / kMasterFolder;
    state.ProjectsDir = data / kProjectsFolder;
    state.LanguageDir = data / kLanguageFolder;
    state.ProfilesDir = data / kUserProfilesFolder;
    state.ShippedProfileDir = locations.shippedProfileDir;
    std::vector<FolderProblem> problems;
    // ProgramDir, ShippedLanguageDir and ShippedProfileDir are read-only and never created. The
    // data folder itself is created as the parent of MASTER, PROJECTS, LANGUAGE and PROFILES.
    for (const fs::path& folder : {state.ConfigDir, state.MasterDir, state.ProjectsDir,
                                   state.LanguageDir, state.ProfilesDir}) {
        std::error_code error;
        fs::create_directories(folder, error);
        // The is_directory test also catches a path that exists as something other than a folder.
        // The system's message is used when either call set one, else the fixed text.
        if (error || !fs::is_directory(folder, error))
            problems.push_back({folder, error ? error.message() : "Not a directory"});
    }
    return problems;
}

fs::path updaterProgram(const AppState& state)
{
    const fs::path inData = state.AppDir / kUpdaterProgramName;
    // With no ProgramDir, or when an updater file lies in the data folder, the data folder's path
    // is returned, even if no file is there.
    if (state.ProgramDir.empty() || isRegularFile(inData))
        return inData;
    return state.ProgramDir / kUpdaterProgramName;
}

void setProductTexts(AppState& state)
{
    state.WindowTitle = kWindowTitle;
    state.SoftwareCode = kSoftwareCode;
    state.SoftwareDescription = kSoftwareDescription;
}

void Set_Files(AppState& state)
{
    // Clearing all three keeps them empty together with ProjectDir, which is what projectOpen
    // tests.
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
    // The name is read as UTF-8 bytes, not in the native narrow encoding.
    return state.ProjectsDir / pathFromUtf8(name);
}

} // namespace telvan
