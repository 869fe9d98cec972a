/*
 * Runs the telvan-cli command line. run answers help and --version itself, then uses the first
 * argument to pick a command and passes it the arguments after that name. build, new and inspect
 * are carried out here. build loads a configuration under its folder lock, refuses address and
 * builder problems, writes the images and prints the rule count and checksum. new creates a
 * configuration, or copies one, and prints its folder and address. inspect decodes image files,
 * telling them apart by size. Every command returns its exit code: 0 done, 1 a finding such as
 * errors or a wrong checksum, 2 usage or trouble.
 */
#include "Cli.h"

#include "AnalysisCommands.h"
#include "CliSupport.h"
#include "CommandHelp.h"
#include "DiffCommand.h"
#include "ExchangeCommands.h"
#include "ProbeCommand.h"
#include "ProfileCommand.h"
#include "ReportCommand.h"
#include "RunCommand.h"
#include "ScanCommand.h"
#include "SiteCommand.h"
#include "SlavesCommand.h"
#include "UpdateCommand.h"
#include "base/IpAddress.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"
#include "lang/AddedTexts.h"
#include "project/ProjectFolders.h"

#include <filesystem>
#include <span>

namespace telvan::cli {

namespace fs = std::filesystem;

namespace {

int build(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Exactly one folder or configuration name is accepted; any other count of arguments is usage
    // and exits with 2.
    if (arguments.size() != 1) {
        err << usageLine("build");
        return 2;
    }
    // This is a copy because isProjectFolder replaces a configuration's name with the folder it
    // found under PROJECTS.
    std::string folder = arguments[0];
    if (!isProjectFolder(folder, err))
        return 2;
    // The lock is taken before any file is read and stays in scope until build returns, so it
    // covers the load as well as the image writes. When another program holds it, the command
    // exits with 2.
    const std::optional<FolderLock> lock = lockOrSay(folder, err);
    if (!lock)
        return 2;
    const fs::path projectDir = pathFromUtf8(folder);
    // writeDeviceImages runs further down only after both the address check and the builder's own
    // problem check have passed.
    const ImageBuild build = buildImages(projectDir);
    // An address the device would take otherwise than typed is never built into an image.
    for (const Problem& problem :
         commParameterProblems(build.loaded.configuration.parameters, false))
        if (isAddressProblem(problem.message)) {
            // An address problem ends the command with 1 even when the builder itself accepted the
            // configuration, because this check comes first.
            err << "telvan-cli: " << describe(problem, cliTexts()) << '\n';
            return 1;
        }
    // A file that could not be loaded counts as trouble (2); any other refusal is the
    // configuration's finding (1), as the build help lists.
    if (const std::optional<Problem>& problem = build.problem()) {
        err << "telvan-cli: " << describe(*problem, cliTexts()) << '\n';
        return isFileLoadProblem(*problem) ? 2 : 1;
    }
    // Failing to write the images counts as trouble and exits with 2.
    if (const std::optional<Problem> problem = writeDeviceImages(projectDir, build.images)) {
        err << "telvan-cli: " << describe(*problem, cliTexts()) << '\n';
        return 2;
    }
    // The checksum printed is the one stored in the built parameter block, found by decoding
    // bank1. The rule count is the number of entries in configuration.sent.
    const Bank1Report bank1 = inspectBank1(build.images.bank1);
    out << "rules: " << build.loaded.configuration.sent.size()
        << ", checksum: " << bank1.storedChecksum << '\n';
    return 0;
}

int newConfiguration(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err)
{
    // This is a copy because --from and its value are removed from it, and afterwards only the
    // name may remain.
    std::vector<std::string> rest = arguments;
    std::optional<std::string> from;
    bool usable = true;
    // Only the first --from is taken. A second one stays in rest, making its size more than one,
    // so the command ends in usage.
    if (const auto option = std::find(rest.begin(), rest.end(), "--from"); option != rest.end()) {
        // When --from is the last argument it has no value, so usable becomes false and the
        // command ends in usage.
        usable = option + 1 != rest.end();
        if (usable)
            from = *(option + 1);
        // std::min keeps the erase inside the vector when --from has no value. For example, ["Hall
        // C", "--from"] loses only "--from".
        rest.erase(option, std::min(option + 2, rest.end()));
    }
    if (!usable || rest.size() != 1) {
        err << usageLine("new");
        return 2;
    }
    const std::string& name = rest[0];
    // OTHER must be a configuration, otherwise the exit code is 2. isProjectFolder may turn a name
    // into its folder under PROJECTS, and the copy then reads that folder.
    if (from && !isProjectFolder(*from, err))
        return 2;
    AppState state;
    // Folders that could not be created are reported one by one but do not stop the command. Only
    // the creation of the configuration decides the exit code.
    const std::vector<FolderProblem> folders =
        initFolders(state, resolveDataLocations(runningProgramDir(), std::nullopt));
    for (const FolderProblem& problem : folders)
        err << "telvan-cli: " << cliTexts()[Msg::FolderNotCreated] << pathToUtf8(problem.folder)
            << " (" << problem.reason << ")\n";
    // Any problem from either way of creating the configuration is reported and exits with 1.
    const std::optional<Problem> problem =
        from ? createConfigurationFrom(state, name, pathFromUtf8(*from))
             : createConfiguration(state, name);
    if (problem) {
        err << "telvan-cli: " << describe(*problem, cliTexts()) << '\n';
        return 1;
    }
    // The address is read back from the new configuration's ParGen file, so what is printed is
    // what that file holds.
    const std::string address =
        composeIpAddress(readParGenFile(state.ProjectDir / kParGenFileName).values.ip);
    if (from) {
        // The address first: it is what the technician sets on the converter.
        out << "device address " << address << " (the next free one after "
            << pathToUtf8(pathFromUtf8(*from).filename()) << "'s)\n"
            << pathToUtf8(state.ProjectDir) << '\n';
        return 0;
    }
    // Without --from, the folder is printed first and the address second.
    out << pathToUtf8(state.ProjectDir) << '\n' << "device address " << address << '\n';
    return 0;
}

// Builds the text form of a decoded parameter block. Each field is shown as name: value, then the
// stored checksum marked correct or WRONG, then every reserved byte that differs from its default.
std::string bank1Text(const Bank1Report& report)
{
    std::string text = "parameter block (bank1.bin)\n";
    for (const NamedValue& field : report.fields)
        text += "  " + field.name + ": " + field.value + "\n";
    // For example, a stored 100 with a computed 98 prints "BlockChecksum: 100 (WRONG: the bytes
    // sum to 98)".
    text += "  BlockChecksum: " + std::to_string(report.storedChecksum) +
            (report.storedChecksum == report.computedChecksum
                 ? " (correct)\n"
                 : " (WRONG: the bytes sum to " + std::to_string(report.computedChecksum) + ")\n");
    for (const ReservedDifference& difference : report.reservedDifferences)
        text += "  reserved byte " + std::to_string(difference.offset) + ": " +
                std::to_string(difference.actual) + " (default " +
                std::to_string(difference.expected) + ")\n";
    return text;
}

// Holds the same content as bank1Text, but only the verdict checksumCorrect is given, not the
// computed sum. "kind" tells bank1 items from bank2 items in the inspect array.
Json bank1Json(const Bank1Report& report)
{
    Json fields = Json::object();
    for (const NamedValue& field : report.fields)
        fields[field.name] = field.value;
    Json reserved = Json::array();
    for (const ReservedDifference& difference : report.reservedDifferences)
        reserved.push_back({{"offset", difference.offset},
                            {"default", difference.expected},
                            {"actual", difference.actual}});
    return {{"kind", "bank1"},
            {"fields", std::move(fields)},
            {"checksum", report.storedChecksum},
            {"checksumCorrect", report.storedChecksum == report.computedChecksum},
            {"reservedDifferences", std::move(reserved)}};
}

// Gives one line per used rule slot. Function, options, data format and operation are shown by
// name; the other fields are shown as numbers.
std::string ruleLine(const RuleSlot& slot)
{
    const RuleRecord& rule = slot.record;
    return "  slot " + std::to_string(slot.slot) + ": slave " + std::to_string(rule.SlaveId) +
           ", " + functionName(rule.FunctionCode) + ", address " + std::to_string(rule.Address) +
           ", points " + std::to_string(rule.NPoint) + ", poll " + std::to_string(rule.PollTime) +
           " ms, position " + std::to_string(rule.Position) + ", start bit " +
           std::to_string(rule.StartBit) + ", bytes " + std::to_string(rule.ByteCount) +
           ", options " + optionNames(rule.Options) + ", format " +
           dataFormatNames(rule.DataFormat) + ", operation " + operationName(rule.OperationCode) +
           ", topic " + std::to_string(rule.TopicIndex) + ", max errors " +
           std::to_string(rule.MaxError) + "\n";
}

// Each list is preceded by its count: first the non-zero DMX defaults, then the used rule slots.
std::string bank2Text(const Bank2Report& report)
{
    std::string text = "DMX defaults and rules (bank2.bin)\n";
    text += "  non-zero DMX defaults: " + std::to_string(report.nonZeroDefaults.size()) + "\n";
    for (const DmxDefault& value : report.nonZeroDefaults)
        text += "  channel " + std::to_string(value.channel) + ": " + std::to_string(value.value) +
                "\n";
    text += "  used rule slots: " + std::to_string(report.usedSlots.size()) + "\n";
    for (const RuleSlot& slot : report.usedSlots)
        text += ruleLine(slot);
    return text;
}

// The function appears twice, as its code and as its name. Options, format and operation appear
// only by name.
Json bank2Json(const Bank2Report& report)
{
    Json defaults = Json::array();
    for (const DmxDefault& value : report.nonZeroDefaults)
        defaults.push_back({{"channel", value.channel}, {"value", value.value}});
    Json rules = Json::array();
    for (const RuleSlot& slot : report.usedSlots) {
        const RuleRecord& rule = slot.record;
        rules.push_back({{"slot", slot.slot},
                         {"slave", rule.SlaveId},
                         {"function", rule.FunctionCode},
                         {"functionName", functionName(rule.FunctionCode)},
                         {"address", rule.Address},
                         {"points", rule.NPoint},
                         {"pollTime", rule.PollTime},
                         {"position", rule.Position},
                         {"startBit", rule.StartBit},
                         {"byteCount", rule.ByteCount},
                         {"options", optionNames(rule.Options)},
                         {"dataFormat", dataFormatNames(rule.DataFormat)},
                         {"operation", operationName(rule.OperationCode)},
                         {"topic", rule.TopicIndex},
                         {"maxError", rule.MaxError}});
    }
    return {{"kind", "bank2"}, {"dmxDefaults", std::move(defaults)}, {"rules", std::move(rules)}};
}

// --json is recognised only as the first argument; in any other position it would be taken as a
// file name.
int inspect(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = !arguments.empty() && arguments[0] == "--json";
    if (json)
        arguments.erase(arguments.begin());
    // If no file is left to inspect, the call is usage and exits with 2.
    if (arguments.empty()) {
        err << usageLine("inspect");
        return 2;
    }
    // status stays 0 unless a file cannot be read, has neither image size, or is a parameter block
    // with a wrong checksum. Each such file sets 1, and the loop goes on with the next file.
    int status = 0;
    Json jsonItems = Json::array();
    for (const std::string& name : arguments) {
        const FileBytes file = readRegularFile(pathFromUtf8(name), kBank2Size + 1);
        // A missing file is reported with the system's no-such-file message; any other read
        // failure is reported with the reason the read gave.
        if (!file) {
            sayFailure(
                err, Msg::CliCannotRead,
                {name, file.status == ReadStatus::Missing ? noSuchFileReason() : file.reason});
            status = 1;
            continue;
        }
        const std::span<const std::uint8_t> image(
            reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
        std::string text;
        Json item;
        // The kind is decided only by exact size: kParameterBlockSize bytes means bank1, and
        // kBank2Size bytes means bank2.
        if (image.size() == kParameterBlockSize) {
            const Bank1Report report = inspectBank1(image);
            text = bank1Text(report);
            item = bank1Json(report);
            // A wrong checksum still prints the decoded block, but the exit code becomes 1.
            if (report.storedChecksum != report.computedChecksum)
                status = 1;
        } else if (image.size() == kBank2Size) {
            const Bank2Report report = inspectBank2(image);
            text = bank2Text(report);
            item = bank2Json(report);
        } else {
            // Any other size is refused, and the message gives the file's size and both accepted
            // sizes.
            sayFailure(err, Msg::CliImageSize,
                       {name, std::to_string(image.size()), std::to_string(kParameterBlockSize),
                        std::to_string(kBank2Size)});
            status = 1;
            continue;
        }
        // With --json the items are only collected here. Files that failed are absent from the
        // array, and their failures have already gone to err.
        if (json)
            jsonItems.push_back({{"file", name}, {"image", std::move(item)}});
        else
            out << name << ": " << text;
    }
    // File names and texts that are not UTF-8 are written with replacement characters, so
    // that strict decoders accept the output.
    if (json)
        out << jsonText(jsonItems);
    return status;
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        std::istream& input, bool inputIsTerminal)
{
    // With no arguments, the general help goes to err and the exit code is 2. An asked-for help
    // goes to out with exit code 0.
    if (arguments.empty()) {
        err << generalHelp();
        return 2;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h" ||
        (arguments[0] == "help" && arguments.size() == 1)) {
        out << generalHelp();
        return 0;
    }
    // "help COMMAND" and "COMMAND --help": that command's own help.
    const bool helpFor = arguments[0] == "help" && arguments.size() == 2;
    // For "help probe" the asked name is the second argument; for "probe --help" it is the first.
    const std::string asked = helpFor ? arguments[1] : arguments[0];
    // Only the second argument is checked here, so "build Hall --help" reaches build with "Hall"
    // and "--help" as its arguments.
    if (helpFor || (arguments.size() > 1 && (arguments[1] == "--help" || arguments[1] == "-h"))) {
        const std::string help = commandHelp(asked);
        // An empty help means there is no such command, so the generic usage line follows and the
        // exit code is 2. "help --help" also ends here, because "--help" is not a command name.
        if (help.empty()) {
            sayFailure(err, Msg::CliNoSuchCommand, {asked});
            err << usageLine({});
            return 2;
        }
        out << help;
        return 0;
    }
    // --version has no entry in the help table, so it is answered here.
    if (arguments[0] == "--version") {
        out << "telvan-cli " << kPackageVersion << '\n';
        return 0;
    }
    // Every command receives the arguments after its name. For example, "inspect --json a.bin"
    // gives inspect ["--json", "a.bin"].
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments[0] == "build")
        return build(rest, out, err);
    if (arguments[0] == "inspect")
        return inspect(rest, out, err);
    if (arguments[0] == "check")
        return check(rest, out, err);
    if (arguments[0] == "timing")
        return timing(rest, out, err);
    if (arguments[0] == "export")
        return exportTable(rest, out, err);
    if (arguments[0] == "import")
        return importTable(rest, out, err);
    if (arguments[0] == "diff")
        return diff(rest, out, err);
    if (arguments[0] == "history")
        return history(rest, out, err);
    if (arguments[0] == "report")
        return report(rest, out, err);
    if (arguments[0] == "new")
        return newConfiguration(rest, out, err);
    // Only probe, update and run get the input stream and the terminal flag; their help describes
    // questions asked before writing.
    if (arguments[0] == "probe")
        return probe(rest, out, err, input, inputIsTerminal);
    if (arguments[0] == "update")
        return update(rest, out, err, input, inputIsTerminal);
    if (arguments[0] == "slaves")
        return slaves(rest, out, err);
    if (arguments[0] == "scan")
        return scan(rest, out, err);
    if (arguments[0] == "site")
        return site(rest, out, err);
    if (arguments[0] == "run")
        return runConverter(rest, out, err, input, inputIsTerminal);
    if (arguments[0] == "profile")
        return profile(rest, out, err);
    // usageLine with an empty name matches no table entry, so it returns the generic usage line.
    sayFailure(err, Msg::CliUnknownCommand, {arguments[0]});
    err << usageLine({});
    return 2;
}

} // namespace telvan::cli
