#pragma once
// The process-wide state that the main window owns for the whole run.
#include "app/DataLocations.h"
#include "app/SettingsFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kMasterFolder = "MASTER";
inline constexpr const char* kProjectsFolder = "PROJECTS";
inline constexpr const char* kLanguageFolder = "LANGUAGE";
inline constexpr const char* kUserProfilesFolder = "PROFILES";

struct AppState
{
    // The data folder: MASTER, PROJECTS, the user's LANGUAGE and the job file (the executable's
    // folder when the program runs portable).
    std::filesystem::path AppDir;
    DataMode Mode = DataMode::Portable;
    std::filesystem::path ProgramDir;
    std::filesystem::path ConfigDir;
    // Language files that ship with the program, offered beside the user's; may be empty.
    std::filesystem::path ShippedLanguageDir;
    std::filesystem::path MasterDir;
    std::filesystem::path ProjectsDir;
    // The user's slave profiles, beside PROJECTS, and those that ship with the program.
    std::filesystem::path ProfilesDir;
    std::filesystem::path ShippedProfileDir;
    std::filesystem::path LanguageDir;

    // The settings values; `settings.ProjectName` is the active configuration's name.
    Settings settings;
    // Empty while no configuration is open: this is what the steps test.
    std::filesystem::path ProjectDir;
    // Empty while no configuration is open.
    std::filesystem::path ParGenFile;
    std::filesystem::path DmxDefaultsFile;
    std::filesystem::path ModbusMAccessFile;

    std::string WindowTitle;
    std::string SoftwareCode;
    std::string SoftwareDescription;
    std::string LanguageVersion;

    // Update dialog choices, for this run only.
    int UpdateOptionIndex = 0;
    bool UpdateReadBack = true;

    // The one row clipboard of the table editors.
    std::vector<std::string> RowClipboard;

    bool projectOpen() const { return !ProjectDir.empty(); }
    std::filesystem::path settingsFile() const { return ConfigDir / kSettingsFileName; }
    // The user's language folder first, then the shipped one.
    std::vector<std::filesystem::path> languageFolders() const;
};

// A folder the program needs that could not be created, and the system's words.
struct FolderProblem
{
    std::filesystem::path folder;
    std::string reason;
};

// Sets the folders from `locations` and creates those that are missing; returns each one that
// could not be created.
std::vector<FolderProblem> initFolders(AppState& state, const DataLocations& locations);

// Everything in `appDir`, as the portable program keeps it.
inline std::vector<FolderProblem> initFolders(AppState& state, const std::filesystem::path& appDir)
{
    return initFolders(state, DataLocations::portable(appDir));
}

// The updater: in the data folder when one was put there, else beside the executable.
std::filesystem::path updaterProgram(const AppState& state);

// Sets the product texts of this device.
void setProductTexts(AppState& state);

// Recomputes the three project file paths from ProjectDir.
void Set_Files(AppState& state);

// The folder of configuration `name` under ProjectsDir.
std::filesystem::path configurationFolder(const AppState& state, const std::string& name);

} // namespace telvan
