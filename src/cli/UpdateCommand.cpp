#include "UpdateCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "base/IpAddress.h"
#include "base/Text.h"
#include "device/UpdateDevice.h"
#include "image/ImageInspector.h"
#include "image/ParameterBlock.h"
#include "update/Clock.h"
#include "update/JobFile.h"
#include "update/ProgramRunner.h"

#include <nlohmann/json.hpp>

namespace telvan::cli {

namespace {

// The update options by the names the update dialog gives them in English, whatever the
// language: they are the command line's words.
std::optional<int> optionByName(const std::string& name)
{
    const LangStrings& strings = builtInTexts();
    for (const auto& [message, option] :
         {std::pair{Msg::UpdateFirmwareAndConfiguration, kFirmwareAndConfiguration},
          std::pair{Msg::UpdateFirmware, kFirmwareOnly},
          std::pair{Msg::UpdateConfiguration, kConfigurationOnly}})
        if (equalsIgnoreCaseAscii(trimView(name), strings[message]))
            return option;
    return std::nullopt;
}

bool confirmWarnings(const std::vector<Problem>& warnings, bool yes, std::ostream& err,
                     std::istream& input, bool inputIsTerminal)
{
    if (warnings.empty() || yes)
        return true;
    for (const Problem& warning : warnings)
        err << cliTexts()[Msg::CliWarningTag] << describe(warning, cliTexts()) << '\n';
    if (!inputIsTerminal) {
        sayFailure(err, Msg::CliUpdateNeedsYes);
        return false;
    }
    err << cliTexts()[Msg::UpdateWarningsQuestion] << " [y/N] " << std::flush;
    std::string answer;
    std::getline(input, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

struct UpdateArguments
{
    bool json = false;
    bool yes = false;
    bool readBack = false;
    std::string address; // empty: each configuration's own
    int option = kConfigurationOnly;
};

int updateOne(const std::string& folderArgument, const UpdateArguments& given, std::ostream& out,
              std::ostream& err, std::istream& input, bool inputIsTerminal);

} // namespace

int update(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
           std::istream& input, bool inputIsTerminal)
{
    const bool json = takeFlag(arguments, "--json");
    const bool yes = takeFlag(arguments, "--yes");
    const bool readBack = takeFlag(arguments, "--read-back");
    const std::optional<std::string> address = takeOption(arguments, "--address");
    const std::optional<std::string> optionName = takeOption(arguments, "--option");
    const std::optional<int> option =
        optionName ? optionByName(*optionName) : std::optional<int>(kConfigurationOnly);
    // Read as the update dialog reads its four fields: blanks and leading zeros aside.
    std::array<std::string, 4> addressParts;
    const bool addressValid = !address || Split_IP_Address(*address, addressParts);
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
    const UpdateArguments given{.json = json,
                                .yes = yes,
                                .readBack = readBack,
                                .address = address ? composeIpAddress(addressParts) : "",
                                .option = *option};
    if (arguments.size() == 1)
        return updateOne(arguments[0], given, out, err, input, inputIsTerminal);
    // Several, one after the other; one failing does not stop the others.
    std::vector<std::pair<std::string, int>> results;
    for (const std::string& name : arguments) {
        if (!json)
            out << "== " << name << '\n';
        results.emplace_back(name, updateOne(name, given, out, err, input, inputIsTerminal));
    }
    bool all = true;
    nlohmann::ordered_json summary = nlohmann::ordered_json::array();
    for (const auto& [name, code] : results) {
        all = all && code == 0;
        if (json)
            summary.push_back({{"configuration", name}, {"succeeded", code == 0}, {"exit", code}});
        else
            out << name << ": " << (code == 0 ? "updated" : "not updated") << '\n';
    }
    if (json)
        out << nlohmann::ordered_json{{"results", summary}}.dump() << '\n';
    return all ? 0 : 1;
}

namespace {

int updateOne(const std::string& folderArgument, const UpdateArguments& given, std::ostream& out,
              std::ostream& err, std::istream& input, bool inputIsTerminal)
{
    const bool json = given.json;
    std::string folder = folderArgument;
    if (!isProjectFolder(folder, err))
        return 2;

    AppState state;
    initFolders(state, resolveDataLocations(runningProgramDir(), std::nullopt));
    const LangStrings& strings = cliTexts();
    UpdateRequest request{
        .projectDir = pathFromUtf8(folder),
        .appDir = state.AppDir,
        .masterDir = state.MasterDir,
        .updater = updaterProgram(state),
        .address = given.address,
        .option = given.option,
        .readBack = given.readBack,
        .optionName = builtInTexts()[static_cast<Msg>(
            static_cast<int>(Msg::UpdateFirmwareAndConfiguration) + given.option)]};
    const UpdatePlan plan = planUpdate(request, strings);
    if (!plan.refusal.empty()) {
        err << "telvan-cli: " << plan.refusal << '\n';
        return 2;
    }
    if (!plan.errors.empty()) {
        err << "telvan-cli: " << strings[Msg::UpdateRefusedErrors] << '\n';
        for (const Problem& problem : plan.errors)
            err << strings[Msg::CliErrorTag] << describe(problem, strings) << '\n';
        return 2;
    }
    if (!confirmWarnings(plan.warnings, given.yes, err, input, inputIsTerminal))
        return 2;
    // The configuration's own address unless another is given.
    if (request.address.empty())
        request.address = dottedAddress(plan.loaded.configuration.bank1, block::kIpAddress);

    SocketIcmpEchoClient echo;
    SpawnProgramRunner runner;
    SystemClock clock;
    const auto report = [&](const UpdateEvent& event) {
        if (json) {
            nlohmann::ordered_json line = {
                {"step", updateStepName(event.step)}, {"ok", event.ok}, {"detail", event.detail}};
            if (event.step == UpdateStep::UpdaterEnded)
                line["exit_code"] = event.exitCode ? nlohmann::ordered_json(*event.exitCode)
                                                   : nlohmann::ordered_json(nullptr);
            out << line.dump() << '\n';
        } else {
            out << updateStepName(event.step) << ": " << (event.ok ? "" : "failed: ")
                << event.detail << '\n';
        }
        out.flush();
    };
    const UpdateOutcome outcome = runUpdate(plan, request, {echo, runner, clock}, strings, report);
    const std::string entry = outcome.entry ? pathToUtf8(outcome.entry->folder) : std::string();
    if (json) {
        nlohmann::ordered_json summary = {
            {"summary",
             {{"succeeded", outcome.succeeded()},
              {"address", request.address},
              {"archive", outcome.entry ? nlohmann::ordered_json(entry) : nullptr},
              {"exit_code", outcome.exitCode ? nlohmann::ordered_json(*outcome.exitCode) : nullptr},
              {"checksum", outcome.checksum},
              {"bank1_sha256", outcome.bank1Sha256},
              {"bank2_sha256", outcome.bank2Sha256}}}};
        out << summary.dump() << '\n';
    } else {
        out << (outcome.succeeded() ? "updated " : "not updated ") << request.address
            << "; record: " << (entry.empty() ? "none" : entry) << "; checksum " << outcome.checksum
            << "; bank1.bin " << outcome.bank1Sha256 << "; bank2.bin " << outcome.bank2Sha256
            << '\n';
    }
    // Nothing was done: another program holds the configuration, or its images cannot be made.
    if (outcome.failedStep == UpdateStep::Built)
        return 2;
    return outcome.succeeded() ? 0 : 1;
}

} // namespace

} // namespace telvan::cli
