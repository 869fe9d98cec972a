#pragma once
// What the commands of telvan-cli share: their arguments and their JSON.
#include "CliTexts.h"
#include "app/AppState.h"
#include "app/DataLocations.h"
#include "base/FolderLock.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "bus/ModbusProbe.h"
#include "bus/ProbeReport.h"
#include "exchange/CsvTable.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

// "N of M" on standard error while a long reading goes on, when a person watches it (standard
// error is a terminal); nothing otherwise, so that a script's output stays clean.
inline std::function<void(std::size_t, std::size_t)> progressOnTerminal(std::ostream& err)
{
    if (&err != &std::cerr || isatty(STDERR_FILENO) != 1)
        return {};
    return [&err](std::size_t done, std::size_t total) {
        err << '\r' << done << " of " << total << (done == total ? "\r\x1B[K" : "") << std::flush;
    };
}

enum class FolderUse { Configuration, Images };

// True when `argument` names a configuration's folder, or the name of a configuration in the
// user's PROJECTS (found as the configurator finds it: installed, portable or TELVAN_DATA_DIR),
// and then `argument` becomes that folder's path; otherwise says why on `err`. A folder that is
// not a configuration is refused unless `use` asks only for images.
inline bool isProjectFolder(std::string& argument, std::ostream& err,
                            FolderUse use = FolderUse::Configuration)
{
    namespace fs = std::filesystem;
    std::error_code statusError;
    const fs::file_status status = fs::status(pathFromUtf8(argument), statusError);
    bool found = fs::is_directory(status);
    if (!found && !fs::exists(status) && isSafeEntryName(argument)) {
        const DataLocations locations = resolveDataLocations(runningProgramDir(), std::nullopt);
        const fs::path named = locations.dataDir / kProjectsFolder / pathFromUtf8(argument);
        std::error_code namedError;
        if (fs::is_directory(named, namedError)) {
            argument = pathToUtf8(named);
            found = true;
        }
    }
    if (found) {
        if (use == FolderUse::Images || holdsConfiguration(pathFromUtf8(argument)))
            return true;
        sayFailure(err, Msg::CliNotAConfiguration,
                   {argument, kParGenFileName, kDmxDefaultsFileName, kModbusAccessFileName});
        return false;
    }
    if (statusError && statusError != std::errc::no_such_file_or_directory)
        sayFailure(err, Msg::CliCannotOpen, {argument, statusError.message()});
    else if (fs::exists(status))
        sayFailure(err, Msg::CliNotAFolder, {argument});
    else
        sayFailure(err, Msg::CliNoSuchFolder, {argument});
    return false;
}

// The configuration's lock, or nothing when another program holds it (said on `err`).
inline std::optional<FolderLock> lockOrSay(const std::string& folder, std::ostream& err)
{
    std::string failure;
    std::optional<FolderLock> lock = FolderLock::tryLock(pathFromUtf8(folder), failure);
    if (!lock)
        err << "telvan-cli: " << folder << ": " << lockFailureText(failure, cliTexts()) << '\n';
    return lock;
}

// Removes `flag` from the arguments; true when it was there.
inline bool takeFlag(std::vector<std::string>& arguments, const std::string& flag)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end())
        return false;
    arguments.erase(found);
    return true;
}

// Takes `--name VALUE` out of the arguments; nothing when absent, empty when it has no value.
inline std::optional<std::string> takeOption(std::vector<std::string>& arguments,
                                             const std::string& name)
{
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    if (found == arguments.end())
        return std::nullopt;
    if (found + 1 == arguments.end()) {
        arguments.erase(found);
        return std::string();
    }
    std::string value = *(found + 1);
    arguments.erase(found, found + 2);
    return value;
}

// Takes every `--name VALUE` out of the arguments, in order; a missing value comes as empty.
inline std::vector<std::string> takeOptions(std::vector<std::string>& arguments,
                                            const std::string& name)
{
    std::vector<std::string> values;
    while (std::optional<std::string> value = takeOption(arguments, name))
        values.push_back(std::move(*value));
    return values;
}

// The table a --table value names: read, write or dmx.
inline std::optional<CsvTableKind> tableNamed(const std::optional<std::string>& name)
{
    if (name == "read")
        return CsvTableKind::Read;
    if (name == "write")
        return CsvTableKind::Write;
    if (name == "dmx")
        return CsvTableKind::Dmx;
    return std::nullopt;
}

inline const char* tableName(CsvTableKind kind)
{
    switch (kind) {
    case CsvTableKind::Read:
        return "the Read table";
    case CsvTableKind::Write:
        return "the Write table";
    case CsvTableKind::Dmx:
        return "the DMX default values";
    }
    return "";
}

// The line of --port DEVICE or --tcp HOST[:PORT] (exactly one of them given); nothing, and why
// on `err`, for a TCP address that cannot be read.
inline std::optional<ProbeEndpoint> endpointOfOptions(const std::optional<std::string>& port,
                                                      const std::optional<std::string>& tcp,
                                                      std::ostream& err)
{
    if (!tcp)
        return ProbeEndpoint{.serialPort = port.value_or("")};
    std::optional<ProbeEndpoint> parsed = tcpEndpoint(*tcp);
    if (!parsed)
        sayFailure(err, Msg::CliTcpTakes);
    return parsed;
}

// True when writes may go out: asked and confirmed, or nothing to write.
inline bool confirmWrites(const WritePlan& plan, bool yes, std::ostream& err, std::istream& input,
                          bool inputIsTerminal)
{
    if (plan.requests == 0 || yes)
        return true;
    if (!inputIsTerminal) {
        sayFailure(err, Msg::CliWriteNeedsYes);
        return false;
    }
    err << writeQuestionText(plan, cliTexts()) << " [y/N] " << std::flush;
    std::string answer;
    std::getline(input, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Microseconds as the commands print a round trip: "12.3 ms".
inline std::string millisecondsText(double microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", microseconds / 1000.0);
    return text;
}

// JSON keeps its members in the order they are added.
using Json = nlohmann::ordered_json;

// The JSON text, one line; texts that are not UTF-8 come out with replacement characters, so
// that strict decoders accept the output.
inline std::string jsonText(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace telvan::cli
