#pragma once
// Where the program keeps its files. Portable: everything beside the executable, as an unpacked
// folder or a build tree runs. Installed: the shipped data under PREFIX/share/telvan-dmx, the
// user's configurations under the XDG data folder and the settings under the XDG config folder.
// A data folder given on the command line (or in TELVAN_DATA_DIR) holds everything.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kDataDirVariable = "TELVAN_DATA_DIR";
inline constexpr const char* kShareFolderName = "telvan-dmx";
// The slave profiles that come with the program: PREFIX/share/telvan-dmx/PROFILES when installed,
// this folder beside the executable otherwise (the build tree puts them there).
inline constexpr const char* kShippedProfilesFolder = "SHIPPED_PROFILES";

enum class DataMode { Portable, Installed, DataFolder };

struct DataLocations
{
    DataMode mode = DataMode::Portable;
    // The executable's folder: the updater is started from here.
    std::filesystem::path programDir;
    // MASTER, PROJECTS, the user's LANGUAGE and the job file.
    std::filesystem::path dataDir;
    // The settings file.
    std::filesystem::path configDir;
    // Language files and flags that ship with the program (read only); empty when none apart.
    std::filesystem::path shippedLanguageDir;
    // Slave profiles that ship with the program (read only).
    std::filesystem::path shippedProfileDir;

    // Everything in `folder`, as a portable program keeps it.
    static DataLocations portable(const std::filesystem::path& folder);
};

// Reads an environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> systemEnvironment(const char* name);

// Decides the mode at start-up: a data folder given (`dataDirOption`, else TELVAN_DATA_DIR)
// wins; then portable when a settings file or a PROJECTS folder lies beside the executable, or
// when the executable does not sit in PREFIX/bin beside a PREFIX/share/telvan-dmx; else
// installed, with XDG_DATA_HOME (default ~/.local/share) and XDG_CONFIG_HOME (default
// ~/.config), each only when absolute.
DataLocations resolveDataLocations(const std::filesystem::path& programDir,
                                   const std::optional<std::filesystem::path>& dataDirOption,
                                   const EnvironmentLookup& environment = systemEnvironment);

// "portable", "installed" or "data folder".
const char* dataModeName(DataMode mode);

// The folder of the running executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path runningProgramDir();

} // namespace telvan
