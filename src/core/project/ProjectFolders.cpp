#include "project/ProjectFolders.h"

#include "base/FileIo.h"
#include "base/IpAddress.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"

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

namespace {

// Why `name` cannot be a new configuration of the site, if it cannot.
std::optional<Problem> newNameProblem(const AppState& state, const std::string& name)
{
    const auto problem = [&](Msg message) { return Problem{.message = message}; };
    if (name.empty())
        return problem(Msg::ConfigurationNameEmpty);
    if (!isSafeConfigurationName(name))
        return problem(Msg::ConfigurationNameInvalid);
    std::error_code error;
    // Only a folder of that name exists as a configuration; a file in the way makes the
    // creation fail.
    if (fs::is_directory(configurationFolder(state, name), error))
        return problem(Msg::ConfigurationNameExists);
    // Configurations move between machines: a name that differs only in letter case from an
    // existing one would collide on a case-insensitive file system.
    if (Search_Open_Conf(Load_Existing_Configuration(state.ProjectsDir), name) >= 0)
        return problem(Msg::ConfigurationNameExists);
    return std::nullopt;
}

// Creates the folder of a new configuration with its bin.
std::optional<Problem> makeConfigurationFolder(const fs::path& folder)
{
    std::error_code error;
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
    return std::nullopt;
}

// The device addresses the configurations of `projectsDir` hold.
std::set<std::uint32_t> addressesHeld(const fs::path& projectsDir)
{
    std::set<std::uint32_t> used;
    for (const std::string& name : Load_Existing_Configuration(projectsDir)) {
        const CommParametersRead read =
            readParGenFile(projectsDir / pathFromUtf8(name) / kParGenFileName);
        if (read.status == FileRead::Read)
            if (const std::optional<std::uint32_t> address = addressValue(read.values.ip))
                used.insert(*address);
    }
    return used;
}

std::array<std::string, 4> fieldsOf(std::uint32_t address)
{
    std::array<std::string, 4> fields;
    for (std::size_t byte = 0; byte < 4; ++byte)
        fields[byte] = std::to_string((address >> (24 - 8 * byte)) & 0xFF);
    return fields;
}

// The first host address of the subnet from `first` on (the broadcast address is none) that
// `used` does not hold; from the subnet's first host again up to `first` when `wrap`.
std::optional<std::uint32_t> firstFree(std::uint32_t first, std::uint32_t mask,
                                       const std::set<std::uint32_t>& used, bool wrap)
{
    const std::uint32_t network = first & mask;
    const std::uint32_t broadcast = network | ~mask;
    for (std::uint32_t candidate = first; candidate < broadcast; ++candidate)
        if (candidate != network && !used.contains(candidate))
            return candidate;
    if (wrap)
        for (std::uint32_t candidate = network + 1; candidate < first; ++candidate)
            if (!used.contains(candidate))
                return candidate;
    return std::nullopt;
}

} // namespace

std::optional<Problem> createConfiguration(AppState& state, const std::string& name)
{
    if (std::optional<Problem> problem = newNameProblem(state, name))
        return problem;
    const fs::path folder = configurationFolder(state, name);
    if (std::optional<Problem> problem = makeConfigurationFolder(folder))
        return problem;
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
    const std::optional<std::uint32_t> free =
        firstFree(*first, *subnet, addressesHeld(projectsDir), false);
    return free ? fieldsOf(*free) : start;
}

std::array<std::string, 4> copyAddress(const fs::path& projectsDir, const fs::path& source)
{
    const CommParameters sourceParameters = readParGenFile(source / kParGenFileName).values;
    const std::optional<std::uint32_t> own = addressValue(sourceParameters.ip);
    const std::optional<std::uint32_t> subnet = addressValue(sourceParameters.mask);
    if (!own || !subnet)
        return nextFreeAddress(projectsDir, CommParameters{}.ip, CommParameters{}.mask);
    std::set<std::uint32_t> used = addressesHeld(projectsDir);
    // A source outside the site keeps its address too.
    used.insert(*own);
    const std::optional<std::uint32_t> free = firstFree(*own + 1, *subnet, used, true);
    return free ? fieldsOf(*free) : sourceParameters.ip;
}

std::optional<Problem>
createConfigurationFrom(AppState& state, const std::string& name, const fs::path& source,
                        const std::optional<std::array<std::string, 4>>& address)
{
    if (std::optional<Problem> problem = newNameProblem(state, name))
        return problem;
    // Every file of the source is read, and the address checked, before anything is made.
    const ProjectFiles from = projectFilesIn(source);
    CommParametersRead parGen = readParGenFile(from.parGen);
    if (parGen.status == FileRead::Unreadable || parGen.status == FileRead::Malformed)
        return loadProblem({parGen.status, parGen.reason}, kParGenFileName);
    std::vector<std::pair<const char*, std::string>> copied;
    for (const auto& [file, fileName] : {std::pair{from.dmxDefaults, kDmxDefaultsFileName},
                                         std::pair{from.modbusAccess, kModbusAccessFileName}}) {
        const FileBytes bytes = readRegularFile(file);
        if (bytes.status == ReadStatus::Missing)
            continue;
        pugi::xml_document document;
        const XmlLoad load =
            bytes ? parseXml(bytes.bytes, document) : XmlLoad{FileRead::Unreadable, bytes.reason};
        if (load.status != FileRead::Read)
            return loadProblem(load, fileName);
        copied.emplace_back(fileName, bytes.bytes);
    }
    parGen.values.ip = address ? *address : copyAddress(state.ProjectsDir, source);
    for (const Problem& problem : commParameterProblems(parGen.values, false))
        if (isAddressProblem(problem.message))
            return problem;

    const fs::path folder = configurationFolder(state, name);
    if (std::optional<Problem> problem = makeConfigurationFolder(folder))
        return problem;
    const auto failed = [&](const std::string& failure) {
        // The folder was made here a moment ago: nothing of the copy is left.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return Problem{.message = Msg::FolderNotCreated,
                       .value = pathToUtf8(folder) + " (" + failure + ")"};
    };
    if (const SaveResult saved = writeParGenFile(folder / kParGenFileName, parGen.values); !saved)
        return failed(saved.failure);
    for (const auto& [fileName, bytes] : copied)
        if (const SaveResult saved = writeFileAtomically(folder / fileName, bytes); !saved)
            return failed(saved.failure);
    state.settings.ProjectName = name;
    state.ProjectDir = folder;
    Set_Files(state);
    return std::nullopt;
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
