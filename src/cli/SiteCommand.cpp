/*
 * Lists every configuration found under the PROJECTS folder of the program's data directory. Each
 * entry shows its address, DMX direction, channel and rule counts, errors, warnings, image state
 * and update state. Output is either one JSON document or one text line per entry followed by the
 * site's problems. --ping adds whether each entry's address answered. The exit code is 1 when the
 * site has any problem or any entry has errors, 2 on stray arguments, and 0 otherwise.
 */
#include "SiteCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "site/SiteList.h"

namespace telvan::cli {

namespace {

const std::string kSiteUsage = usageLine("site");

// Returns null for a configuration never updated. exit_code is null when the manifest records no
// updater exit code.
Json lastUpdateJson(const std::optional<ArchiveEntry>& entry)
{
    if (!entry)
        return nullptr;
    Json json = {{"time", entry->manifest.timeLocal}};
    json["exit_code"] =
        entry->manifest.updaterExitCode ? Json(*entry->manifest.updaterExitCode) : Json(nullptr);
    return json;
}

} // namespace

int site(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    const bool ping = takeFlag(arguments, "--ping");
    if (!arguments.empty()) {
        err << kSiteUsage;
        return 2;
    }
    // The data directory is resolved from the running program's directory with no override passed.
    const DataLocations locations = resolveDataLocations(runningProgramDir(), std::nullopt);
    const std::filesystem::path projects = locations.dataDir / kProjectsFolder;
    const Site site = readSite(projects, cliTexts(), progressOnTerminal(err));
    // Stays empty without --ping and is indexed by entry position only when ping is set.
    const std::vector<bool> reachable = ping ? pingEntries(site.entries) : std::vector<bool>();
    // Starts true when readSite reported any problem. Both output branches then fold in each
    // entry's error count, so the exit code is the same for text and JSON.
    bool errors = !site.problems.empty();
    if (json) {
        Json configurations = Json::array();
        for (std::size_t index = 0; index < site.entries.size(); ++index) {
            const SiteEntry& entry = site.entries[index];
            Json item = {{"name", entry.name},
                         {"address", entry.address},
                         {"dmx_direction", entry.dmxOutput ? "output" : "input"},
                         {"channels", entry.channels},
                         {"read_rules", entry.readRules},
                         {"write_rules", entry.writeRules},
                         {"errors", entry.errors},
                         {"warnings", entry.warnings},
                         {"images", imagesStateName(entry.images)},
                         {"changed_since_update", entry.changedSinceUpdate
                                                      ? Json(*entry.changedSinceUpdate)
                                                      : Json(nullptr)},
                         {"last_update", lastUpdateJson(entry.lastUpdate)}};
            if (ping)
                item["reachable"] = static_cast<bool>(reachable[index]);
            configurations.push_back(item);
            errors = errors || entry.errors > 0;
        }
        Json problems = Json::array();
        for (const SiteProblem& problem : site.problems)
            problems.push_back({{"code", siteProblemCode(problem.kind)},
                                {"address", problem.address},
                                {"names", problem.names}});
        out << jsonText({{"projects", pathToUtf8(projects)},
                         {"configurations", configurations},
                         {"problems", problems}});
    } else {
        out << site.entries.size() << " configurations in "
            << escapeControlCharacters(pathToUtf8(projects)) << '\n';
        for (std::size_t index = 0; index < site.entries.size(); ++index) {
            const SiteEntry& entry = site.entries[index];
            errors = errors || entry.errors > 0;
            // An empty address prints as "?".
            out << escapeControlCharacters(entry.name) << ": "
                << (entry.address.empty() ? "?" : entry.address) << ", DMX "
                << (entry.dmxOutput ? "output" : "input") << " of " << entry.channels
                << " channels, " << entry.readRules << " read and " << entry.writeRules
                << " write rules, " << entry.errors << " errors, " << entry.warnings
                << " warnings, images " << imagesStateName(entry.images);
            // Three states: no value means never sent, true means changed since the last update,
            // and false means unchanged since it was sent.
            if (entry.changedSinceUpdate)
                out << (*entry.changedSinceUpdate ? ", changed since its last update"
                                                  : ", as last sent");
            else
                out << ", never sent";
            if (ping)
                out << (reachable[index] ? ", answers a ping" : ", no answer to a ping");
            out << '\n';
        }
        for (const SiteProblem& problem : site.problems)
            out << "error: "
                << escapeControlCharacters(siteProblemText(problem, " and ", cliTexts())) << '\n';
    }
    return errors ? 1 : 0;
}

} // namespace telvan::cli
