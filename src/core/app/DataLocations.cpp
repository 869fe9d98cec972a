/*
 * Decides at start-up where the program reads and writes its files. resolveDataLocations tries
 * three layouts in order: an explicit data folder (the option, else the environment variable),
 * then a portable layout beside the executable, then an installed layout under the XDG folders.
 * Each branch starts from DataLocations::portable or a blank value and overrides fields. The
 * environment is read only through the passed lookup, so a caller can supply its own variables.
 * homeFolder and xdgFolder serve the installed branch alone.
 */
#include "app/DataLocations.h"

#include "app/SettingsFile.h"
#include "base/Paths.h"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace telvan {

namespace fs = std::filesystem;

namespace {

// Any error, such as denied access, counts as absent instead of throwing.
bool entryExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// HOME, or the user's home from the password database when HOME is unset or empty (a service,
// sudo -H, env -i); never a shared folder such as /tmp.
fs::path homeFolder(const EnvironmentLookup& environment)
{
    if (const std::optional<std::string> home = environment("HOME"); home && !home->empty())
        return pathFromUtf8(*home);
#ifndef _WIN32
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir)
        return fs::path(user->pw_dir);
#endif
    // With neither set, the working folder is used, or an empty path when even that cannot be
    // read.
    std::error_code error;
    return fs::current_path(error);
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + `fallback`.
fs::path xdgFolder(const EnvironmentLookup& environment, const char* variable, const char* fallback)
{
    // Example: XDG_DATA_HOME set to "data" is relative, so it is ignored and HOME/.local/share is
    // used.
    if (const std::optional<std::string> value = environment(variable);
        value && !value->empty() && pathFromUtf8(*value).is_absolute())
        return pathFromUtf8(*value);
    return homeFolder(environment) / fallback;
}

} // namespace

// programDir, dataDir and configDir are one folder here. shippedLanguageDir stays empty, so the
// user's LANGUAGE folder is the only one listed.
DataLocations DataLocations::portable(const fs::path& folder)
{
    DataLocations locations;
    locations.programDir = folder;
    locations.dataDir = folder;
    locations.configDir = folder;
    locations.shippedProfileDir = folder / kShippedProfilesFolder;
    return locations;
}

std::optional<std::string> systemEnvironment(const char* name)
{
    // getenv's pointer is copied at once into a string. A variable that is set but empty gives an
    // empty string, not nullopt.
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

DataLocations resolveDataLocations(const fs::path& programDir,
                                   const std::optional<fs::path>& dataDirOption,
                                   const EnvironmentLookup& environment)
{
    // The option wins over the environment variable, and an empty variable counts as unset.
    std::optional<fs::path> dataFolder = dataDirOption;
    if (!dataFolder)
        if (const std::optional<std::string> value = environment(kDataDirVariable);
            value && !value->empty())
            dataFolder = pathFromUtf8(*value);

    // Example: a programDir of /usr/bin gives the prefix /usr and looks for /usr/share/telvan-dmx.
    // underPrefix needs both the folder name bin and that share folder.
    const fs::path prefix = programDir.parent_path();
    const fs::path share = prefix / "share" / kShareFolderName;
    const bool underPrefix = programDir.filename() == "bin" && isDirectory(share);
    const fs::path shippedLanguages = underPrefix ? share / "LANGUAGE" : programDir / "LANGUAGE";
    const fs::path shippedProfiles =
        underPrefix ? share / "PROFILES" : programDir / kShippedProfilesFolder;

    if (dataFolder) {
        // A relative data folder is made absolute against the working folder at this moment.
        DataLocations locations = DataLocations::portable(fs::absolute(*dataFolder));
        locations.mode = DataMode::DataFolder;
        locations.programDir = programDir;
        // The shipped language folder is left out when it is the data folder's own LANGUAGE or
        // does not exist. The profile folder is set either way.
        if (shippedLanguages != locations.dataDir / "LANGUAGE" && isDirectory(shippedLanguages))
            locations.shippedLanguageDir = shippedLanguages;
        locations.shippedProfileDir = shippedProfiles;
        return locations;
    }
    // Either mark beside the executable keeps even a PREFIX/bin layout portable, so an existing
    // portable setup keeps using its files.
    const bool portableMarks =
        entryExists(programDir / kSettingsFileName) || isDirectory(programDir / "PROJECTS");
    if (portableMarks || !underPrefix) {
        DataLocations locations = DataLocations::portable(programDir);
        locations.shippedProfileDir = shippedProfiles;
        return locations;
    }

    // Reached only when the executable sits in PREFIX/bin beside PREFIX/share/telvan-dmx and no
    // portable mark lies beside it. Example: with the XDG variables unset and HOME=/home/u, the
    // data goes to /home/u/.local/share/telvan-dmx and the settings to /home/u/.config/telvan-dmx.
    DataLocations locations;
    locations.mode = DataMode::Installed;
    locations.programDir = programDir;
    locations.dataDir = xdgFolder(environment, "XDG_DATA_HOME", ".local/share") / kShareFolderName;
    locations.configDir = xdgFolder(environment, "XDG_CONFIG_HOME", ".config") / kShareFolderName;
    locations.shippedLanguageDir = shippedLanguages;
    locations.shippedProfileDir = shippedProfiles;
    return locations;
}

const char* dataModeName(DataMode mode)
{
    switch (mode) {
    case DataMode::Portable:
        return "portable";
    case DataMode::Installed:
        return "installed";
    case DataMode::DataFolder:
        return "data folder";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

fs::path runningProgramDir()
{
    std::error_code error;
    // The link resolves to the executable's own path; any error gives an empty path instead of an
    // exception.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

} // namespace telvan
