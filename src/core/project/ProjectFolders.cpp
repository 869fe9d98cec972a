#include "project/ProjectFolders.h"

#include "base/IpAddress.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "files/ParGenFile.h"

#include <algorithm>
#include <set>

namespace telvan {

namespace fs = std::filesystem;

bool isSafeConfigurationName(const std::string& name)
{
    // A name of blanks cannot be told from none; one beginning with '-' reads as an option on a
    // command line.
    return isSafeEntryName(name) && isValidUtf8(name) && !trimView(name).empty() &&
           name.front() != '-';
}

std::optional<Problem> createConfiguration(AppState& state, const std::string& name)
{
    const auto problem = [&](Msg message) { return Problem{.message = message}; };
    if (name.empty())
        return problem(Msg::ConfigurationNameEmpty);
    if (!isSafeConfigurationName(name))
        return problem(Msg::ConfigurationNameInvalid);
    const fs::path folder = configurationFolder(state, name);
    std::error_code error;
    // Only a folder of that name exists as a configuration; a file in the way makes the
    // creation below fail.
    if (fs::is_directory(folder, error))
        return problem(Msg::ConfigurationNameExists);
    // Configurations move between machines: a name that differs only in letter case from an
    // existing one would collide on a case-insensitive file system.
    if (Search_Open_Conf(Load_Existing_Configuration(state.ProjectsDir), name) >= 0)
        return problem(Msg::ConfigurationNameExists);
    if (!fs::create_directory(folder, error) || error) {
        // The system's reason: a folder that cannot be written, a file in the way, a name too
        // long for the file system.
        std::error_code ignored;
        const std::string reason = fs::exists(fs::symlink_status(folder, ignored))
                                       ? "a file of that name stands in its place"
                                       : error.message();
        return Problem{.message = Msg::FolderNotCreated,
                       .value = pathToUtf8(folder) + " (" + reason + ")"};
    }
    fs::create_directories(folder / kBinFolder, error);
    // The communication editor's defaults, at an address no other configuration of the site
    // holds: what the device would get is what every view shows from the start.
    CommParameters parameters;
    parameters.ip = nextFreeAddress(state.ProjectsDir, parameters.ip, parameters.mask);
    writeParGenFile(folder / kParGenFileName, parameters);
    state.settings.ProjectName = name;
    state.ProjectDir = folder;
    Set_Files(state);
    return std::nullopt;
}

std::array<std::string, 4> nextFreeAddress(const fs::path& projectsDir,
                                           const std::array<std::string, 4>& start,
                                           const std::array<std::string, 4>& mask)
{
    const std::optional<std::uint32_t> first = addressValue(start);
    const std::optional<std::uint32_t> subnet = addressValue(mask);
    if (!first || !subnet)
        return start;
    std::set<std::uint32_t> used;
    for (const std::string& name : Load_Existing_Configuration(projectsDir)) {
        const fs::path parGen = projectsDir / pathFromUtf8(name) / kParGenFileName;
        const CommParametersRead read = readParGenFile(parGen);
        if (read.status == FileRead::Read)
            if (const std::optional<std::uint32_t> address = addressValue(read.values.ip))
                used.insert(*address);
    }
    // From `start` up to the last host of its subnet (not the broadcast address).
    const std::uint32_t network = *first & *subnet;
    const std::uint32_t broadcast = network | ~*subnet;
    for (std::uint32_t candidate = *first; candidate < broadcast; ++candidate)
        if (!used.contains(candidate)) {
            std::array<std::string, 4> fields;
            for (std::size_t byte = 0; byte < 4; ++byte)
                fields[byte] = std::to_string((candidate >> (24 - 8 * byte)) & 0xFF);
            return fields;
        }
    return start;
}

std::vector<std::string> Load_Existing_Configuration(const fs::path& projectsDir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(projectsDir, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_directory(typeError))
            names.push_back(pathToUtf8(entry->path().filename()));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    return names;
}

int Search_Open_Conf(const std::vector<std::string>& names, const std::string& snc)
{
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return equalsIgnoreCaseAscii(name, snc);
    });
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

std::string activeConfigurationName(const AppState& state)
{
    if (!state.projectOpen())
        return {};
    return pathToUtf8(state.ProjectDir.lexically_relative(state.ProjectsDir));
}

bool restoreLastConfiguration(AppState& state)
{
    const std::string& name = state.settings.ProjectName;
    // A hand-edited name that would leave PROJECTS is never opened.
    if (isSafeConfigurationName(name) && isDirectory(configurationFolder(state, name)))
        state.ProjectDir = configurationFolder(state, name);
    else
        state.ProjectDir.clear();
    return state.projectOpen();
}

void openConfiguration(AppState& state, const std::string& name)
{
    state.settings.ProjectName = name;
    if (name.empty())
        state.ProjectDir.clear();
    else
        state.ProjectDir = configurationFolder(state, name);
    Set_Files(state);
}

} // namespace telvan
