#pragma once
// The process-wide state that the main window owns for the whole run.
#include "app/SettingsFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kMasterFolder = "MASTER";
inline constexpr const char* kProjectsFolder = "PROJECTS";
inline constexpr const char* kLanguageFolder = "LANGUAGE";

struct AppState
{
    std::filesystem::path AppDir;
    std::filesystem::path MasterDir;
    std::filesystem::path ProjectsDir;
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
    std::filesystem::path settingsFile() const { return AppDir / kSettingsFileName; }
};

// Sets AppDir and the three folders below it, creating those that are missing (failures are
// not reported).
void initFolders(AppState& state, const std::filesystem::path& appDir);

// Sets the product texts of this device.
void setProductTexts(AppState& state);

// Recomputes the three project file paths from ProjectDir.
void Set_Files(AppState& state);

// The folder of configuration `name` under ProjectsDir.
std::filesystem::path configurationFolder(const AppState& state, const std::string& name);

} // namespace telvan
