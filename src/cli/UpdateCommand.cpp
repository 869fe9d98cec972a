/*
 * Runs the update command: flags come off the argument list first and what remains names one
 * configuration folder each. Every folder is planned with prepare before anything is sent, because
 * confirmUpdates reads each plan's warnings and resolved address. After a single confirmation,
 * runPrepared runs the updates one at a time and reports each step as a text or JSON line. A
 * refused folder carries exit code 2 and is skipped while the others still run. With one folder
 * the exit code is that update's own; with several, a summary follows and the code is 1 unless
 * every update returned 0.
 */
#include "UpdateCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "base/Clock.h"
#include "base/IpAddress.h"
#include "base/Text.h"
#include "device/UpdateDevice.h"
#include "image/ImageInspector.h"
#include "system/ProgramRunner.h"
#include "update/JobFile.h"
#include "update/UpdateArchive.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace telvan::cli {

namespace {

// The update options by the names the update dialog gives them in English, whatever the
// language: they are the command line's words.
std::optional<int> optionByName(const std::string& name)
{
    // Matched against the built-in texts rather than cliTexts, so the accepted word does not
    // change with the interface language; blanks around the argument are trimmed and case is
    // compared in ASCII.
    const LangStrings& strings = builtInTexts();
    for (const auto& [message, option] :
         {std::pair{Msg::UpdateFirmwareAndConfiguration, kFirmwareAndConfiguration},
          std::pair{Msg::UpdateFirmware, kFirmwareOnly},
          std::pair{Msg::UpdateConfiguration, kConfigurationOnly}})
        if (equalsIgnoreCaseAscii(trimView(name), strings[message]))
            return option;
    // An unknown name gives nothing, which update reports as CliOptionTakes with exit code 2.
    return std::nullopt;
}

// The parsed flags, shared unchanged by every configuration named on the command line.
struct UpdateArguments
{
    bool json = false;
    bool yes = false;
    bool readBack = false;
    std::string address; // empty: each configuration's own
    int option = kConfigurationOnly;
};

// One configuration, planned: what is sent, where, and what stands in the way.
struct PreparedUpdate
{
    std::string name;
    UpdateRequest request = {};
    UpdatePlan plan = {};
    // The exit code when it cannot start (2), said already; nothing when it can.
    std::optional<int> refused = {};
};

// The folder is taken by value because it both names the result and becomes the request's project
// path. There are three ways to refuse: a folder that is no project, a plan with a refusal, or a
// plan with errors. Each prints its reason to err and sets refused to 2; otherwise the request is
// ready to run.
PreparedUpdate prepare(std::string folder, const UpdateArguments& given, std::ostream& err)
{
    PreparedUpdate prepared{.name = folder};
    if (!isProjectFolder(folder, err)) {
        prepared.refused = 2;
        return prepared;
    }
    // A fresh AppState for each configuration, with folders resolved from the running program's
    // directory, supplies the application, master and updater paths that the request carries.
    AppState state;
    initFolders(state, resolveDataLocations(runningProgramDir(), std::nullopt));
    const LangStrings& strings = cliTexts();
    // The option's display name is found by adding the option value to
    // UpdateFirmwareAndConfiguration, so the three Msg entries must stay consecutive and in the
    // same order as the option numbers.
    prepared.request = {.projectDir = pathFromUtf8(folder),
                        .appDir = state.AppDir,
                        .masterDir = state.MasterDir,
                        .updater = updaterProgram(state),
                        .address = given.address,
                        .option = given.option,
                        .readBack = given.readBack,
                        .optionName = builtInTexts()[static_cast<Msg>(
                            static_cast<int>(Msg::UpdateFirmwareAndConfiguration) + given.option)]};
    prepared.plan = planUpdate(prepared.request, strings);
    // A refusal takes precedence over errors, so only one of the two reports is printed. The
    // configuration's own address is filled in only when neither is present.
    if (!prepared.plan.refusal.empty()) {
        err << "telvan-cli: " << escapeControlCharacters(prepared.plan.refusal) << '\n';
        prepared.refused = 2;
    } else if (!prepared.plan.errors.empty()) {
        err << "telvan-cli: " << strings[Msg::UpdateRefusedErrors] << '\n';
        for (const Problem& problem : prepared.plan.errors)
            err << strings[Msg::CliErrorTag] << escapeControlCharacters(describe(problem, strings))
                << '\n';
        prepared.refused = 2;
    } else if (prepared.request.address.empty()) {
        // The configuration's own address unless another is given.
        prepared.request.address = dottedAddress(prepared.plan.loaded.configuration.settings.ip);
    }
    return prepared;
}

// An update restarts each device it sends to, which may be running a show: asked once, before
// the first, with each device, what changes on it and its warnings.
bool confirmUpdates(const std::vector<PreparedUpdate>& updates, bool yes, std::ostream& err,
                    std::istream& input, bool inputIsTerminal)
{
    // --yes skips both the listing and the question.
    if (yes)
        return true;
    const LangStrings& strings = cliTexts();
    // Without a terminal no answer can be read. The warnings of every update, refused ones
    // included, are printed and false is returned, so update exits with 2 before anything is sent.
    if (!inputIsTerminal) {
        for (const PreparedUpdate& update : updates)
            for (const Problem& warning : update.plan.warnings)
                err << strings[Msg::CliWarningTag]
                    << escapeControlCharacters(describe(warning, strings)) << '\n';
        sayFailure(err, Msg::CliUpdateNeedsAnswer);
        return false;
    }
    for (const PreparedUpdate& update : updates) {
        // A refused configuration has already said why and is not listed.
        if (update.refused)
            continue;
        const std::optional<ArchiveEntry> last =
            lastEntryFor(update.request.projectDir, update.request.address);
        const std::optional<EntryChanges> changes =
            last ? changesSince(*last, update.request.projectDir, strings) : std::nullopt;
        // The text after the colon depends on the archive. With no archive entry it says the
        // device was never sent to. An entry whose changes cannot be worked out leaves it empty.
        // An entry with no changed lines says there is no change; otherwise the change summary is
        // shown.
        err << escapeControlCharacters(update.name) << " (" << update.request.address << "): "
            << (!last                    ? strings[Msg::SiteNeverSentTo]
                : !changes               ? std::string()
                : changes->lines.empty() ? strings[Msg::SiteNoChange]
                                         : escapeControlCharacters(changes->summary))
            << '\n';
        for (const Problem& warning : update.plan.warnings)
            err << "  " << strings[Msg::CliWarningTag]
                << escapeControlCharacters(describe(warning, strings)) << '\n';
    }
    // One question covers every listed device.
    err << strings[Msg::CliUpdateQuestion] << " [y/N] " << std::flush;
    std::string answer;
    std::getline(input, answer);
    // Only y, Y or yes agree; an empty line, end of input or any other word declines.
    return answer == "y" || answer == "Y" || answer == "yes";
}

int runPrepared(PreparedUpdate& prepared, bool json, std::ostream& out);

} // namespace

int update(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
           std::istream& input, bool inputIsTerminal)
{
    // Each take removes what it matches from arguments, so after these five calls the remaining
    // entries are the configuration folders.
    const bool json = takeFlag(arguments, "--json");
    const bool yes = takeFlag(arguments, "--yes");
    const bool readBack = takeFlag(arguments, "--read-back");
    const std::optional<std::string> address = takeOption(arguments, "--address");
    const std::optional<std::string> optionName = takeOption(arguments, "--option");
    // Without --option the update sends the configuration only; an unrecognised name leaves option
    // empty.
    const std::optional<int> option =
        optionName ? optionByName(*optionName) : std::optional<int>(kConfigurationOnly);
    // Read as the update dialog reads its four fields: blanks and leading zeros aside.
    std::array<std::string, 4> addressParts;
    // The address is validated only when one is given.
    const bool addressValid = !address || Split_IP_Address(*address, addressParts);
    // Usage fails on no folder, an address given with several folders, an unknown option or a
    // malformed address. The most specific cause is printed before the usage line; an empty folder
    // list prints the usage line alone.
    if (arguments.empty() || (address && arguments.size() > 1) || !option || !addressValid) {
        if (optionName && !option)
            sayFailure(err, Msg::CliOptionTakes);
        else if (!addressValid)
            sayFailure(err, Msg::CliAddressTakes);
        else if (address && arguments.size() > 1)
            sayFailure(err, Msg::CliAddressOneDevice);
        err << usageLine("update");
        return 2;
    }
    // The address passed on is rebuilt from its four parts, not copied from the text as typed.
    const UpdateArguments given{.json = json,
                                .yes = yes,
                                .readBack = readBack,
                                .address = address ? composeIpAddress(addressParts) : "",
                                .option = *option};
    std::vector<PreparedUpdate> updates;
    for (const std::string& name : arguments)
        updates.push_back(prepare(name, given, err));
    // When every configuration is refused there is nothing to confirm and no question is asked.
    // The run then ends with 2 for one folder, or with a summary and 1 for several.
    const bool any = std::any_of(updates.begin(), updates.end(),
                                 [](const PreparedUpdate& update) { return !update.refused; });
    if (any && !confirmUpdates(updates, yes, err, input, inputIsTerminal))
        return 2;
    // A single folder gets no header and no summary, and its own code (0, 1 or 2) becomes the exit
    // code.
    if (updates.size() == 1)
        return updates[0].refused ? *updates[0].refused : runPrepared(updates[0], json, out);
    // Several, one after the other; one failing does not stop the others.
    std::vector<std::pair<std::string, int>> results;
    for (PreparedUpdate& update : updates) {
        if (!json)
            out << "== " << escapeControlCharacters(update.name) << '\n';
        results.emplace_back(update.name,
                             update.refused ? *update.refused : runPrepared(update, json, out));
    }
    bool all = true;
    nlohmann::ordered_json summary = nlohmann::ordered_json::array();
    for (const auto& [name, code] : results) {
        // Any non-zero code, 1 or 2, counts as not updated.
        all = all && code == 0;
        if (json)
            summary.push_back({{"configuration", name}, {"succeeded", code == 0}, {"exit", code}});
        else
            out << escapeControlCharacters(name) << ": " << (code == 0 ? "updated" : "not updated")
                << '\n';
    }
    // The JSON summary is one line after the per-update lines, e.g.
    // {"results":[{"configuration":"a","succeeded":true,"exit":0}]}.
    if (json)
        out << nlohmann::ordered_json{{"results", summary}}.dump() << '\n';
    return all ? 0 : 1;
}

namespace {

// Runs the planned update with a real ICMP echo client, program spawner and system clock. Each
// step is streamed as it happens, then a summary line follows. Returns 2 when the build step
// fails, otherwise 0 on success and 1 on failure.
int runPrepared(PreparedUpdate& prepared, bool json, std::ostream& out)
{
    const UpdateRequest& request = prepared.request;
    SocketIcmpEchoClient echo;
    SpawnProgramRunner runner;
    SystemClock clock;
    // Writes one line per event and flushes it, so progress shows while the updater is still
    // running.
    const auto report = [&](const UpdateEvent& event) {
        if (json) {
            nlohmann::ordered_json line = {
                {"step", updateStepName(event.step)}, {"ok", event.ok}, {"detail", event.detail}};
            // Only the UpdaterEnded step carries exit_code, which is null when the updater gave
            // none.
            if (event.step == UpdateStep::UpdaterEnded)
                line["exit_code"] = event.exitCode ? nlohmann::ordered_json(*event.exitCode)
                                                   : nlohmann::ordered_json(nullptr);
            out << line.dump() << '\n';
        } else {
            out << updateStepName(event.step) << ": " << (event.ok ? "" : "failed: ")
                << escapeControlCharacters(event.detail) << '\n';
        }
        out.flush();
    };
    const UpdateOutcome outcome =
        runUpdate(prepared.plan, request, {echo, runner, clock}, cliTexts(), report);
    // Nothing was done: another program holds the configuration, or its images cannot be made;
    // the step's own line said why.
    if (outcome.failedStep == UpdateStep::Built)
        return 2;
    // Empty when no archive entry was recorded; it then shows as null in JSON and as "none" in
    // text.
    const std::string entry = outcome.entry ? pathToUtf8(outcome.entry->folder) : std::string();
    // In JSON mode the summary is the last line, one object after the step lines.
    if (json) {
        nlohmann::ordered_json summary = {
            {"summary",
             {{"succeeded", outcome.succeeded()},
              {"address", request.address},
              {"archive", outcome.entry ? nlohmann::ordered_json(entry) : nullptr},
              {"exit_code", outcome.exitCode ? nlohmann::ordered_json(*outcome.exitCode) : nullptr},
              {"updater_output", outcome.updaterOutput},
              {"checksum", outcome.checksum},
              {"bank1_sha256", outcome.bank1Sha256},
              {"bank2_sha256", outcome.bank2Sha256}}}};
        out << summary.dump() << '\n';
    } else {
        // The updater's own words, a line each, before what became of the update.
        std::istringstream said(outcome.updaterOutput);
        for (std::string line; std::getline(said, line);)
            out << "updater: " << escapeControlCharacters(line) << '\n';
        out << (outcome.succeeded() ? "updated " : "not updated ") << request.address
            << "; record: " << (entry.empty() ? "none" : escapeControlCharacters(entry))
            << "; checksum " << outcome.checksum << "; bank1.bin " << outcome.bank1Sha256
            << "; bank2.bin " << outcome.bank2Sha256 << '\n';
    }
    // 1 covers every failure after the build: the updater, the echo checks or the archive, as
    // runUpdate judges them.
    return outcome.succeeded() ? 0 : 1;
}

} // namespace

} // namespace telvan::cli
