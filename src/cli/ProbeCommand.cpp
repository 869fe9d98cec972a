/*
 * Implements the probe command. After taking and checking its options, it resolves a serial or TCP
 * endpoint, loads the project's Modbus access rules, and turns the read or write table into probe
 * rules. Before any line is opened it can load a write area from --data and ask for confirmation
 * of the writes. probeSession then runs one pass and reports each rule's outcome through a
 * callback, which prints text as the pass goes; JSON is printed in full once the pass ends. With
 * --keep, evidence of the pass is then saved in the project. The exit code is 1 when any rule
 * timed out or failed, 2 for usage, load, port or evidence failures, and 0 otherwise.
 */
#include "ProbeCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "base/FileIo.h"
#include "bus/EvidenceOf.h"
#include "bus/ProbeReport.h"
#include "bus/ProbeSession.h"
#include "bus/ProbeWriteData.h"
#include "bus/RegisterDecoding.h"
#include "lang/AddedTexts.h"
#include "model/Configuration.h"

#include <cmath>

namespace telvan::cli {

namespace {

const std::string kProbeUsage = usageLine("probe");

// A reading decoded, for --json: each register's 16-bit values, each pair's 32-bit ones per
// order (floats as text, so that NaN and the infinities survive), the order the rule selects.
Json decodingJson(const RegisterDecoding& decoding)
{
    Json singles = Json::array();
    for (const Decoded16& single : decoding.singles)
        singles.push_back({{"start", single.start},
                           {"u16", single.unsignedAB},
                           {"s16", single.signedAB},
                           {"u16_swapped", single.unsignedBA},
                           {"s16_swapped", single.signedBA}});
    Json pairs = Json::array();
    for (const Decoded32& pair : decoding.pairs) {
        Json item = {{"start", pair.start}};
        // Each pair gets one member per byte order, named by byteOrderName. The same index is used
        // for the u32, s32 and f32 arrays, so these arrays follow the order of kByteOrders.
        for (std::size_t index = 0; index < kByteOrders.size(); ++index)
            item[byteOrderName(kByteOrders[index])] = {{"u32", pair.unsigned32[index]},
                                                       {"s32", pair.signed32[index]},
                                                       {"f32", floatText(pair.float32[index])}};
        pairs.push_back(std::move(item));
    }
    return {{"registers", decoding.registers},
            {"selected", byteOrderName(decoding.selected)},
            {"singles", std::move(singles)},
            {"pairs", std::move(pairs)},
            {"not_modelled", "the device's Float Conv, Operation, Endian and Signed"}};
}

// The configuration as read from `folder`; nothing, and why on `err`, when its rules cannot be
// read.
std::optional<Configuration> loadRules(const std::string& folder, std::ostream& err)
{
    // The Modbus access file must exist. Among the load problems, only a file-load problem of that
    // file stops the probe; problems in other files are ignored.
    const std::filesystem::path path = pathFromUtf8(folder);
    if (!std::filesystem::exists(projectFilesIn(path).modbusAccess)) {
        sayFailure(err, Msg::CliFileDoesNotExist, {kModbusAccessFileName});
        return std::nullopt;
    }
    LoadedConfiguration loaded = loadConfiguration(path);
    for (const Problem& problem : loaded.problems)
        if (isFileLoadProblem(problem) && problem.file == kModbusAccessFileName) {
            sayFailure(err, Msg::CliCannotRead, {kModbusAccessFileName, problem.value});
            return std::nullopt;
        }
    return std::move(loaded.configuration);
}

// The write area from FILE (see writeAreaFromJson).
std::optional<DataBytes> readWriteData(const std::string& path, std::ostream& err)
{
    // A missing file is reported with the no-such-file reason. When the JSON cannot become a write
    // area, the reason from writeAreaFromJson follows the path on `err`.
    const FileBytes file = readRegularFile(pathFromUtf8(path));
    if (!file) {
        sayFailure(err, Msg::CliCannotRead,
                   {path, file.status == ReadStatus::Missing ? noSuchFileReason() : file.reason});
        return std::nullopt;
    }
    std::string why;
    std::optional<DataBytes> area = writeAreaFromJson(file.bytes, why);
    if (!area)
        err << "telvan-cli: " << path << ": " << why << '\n';
    return area;
}

} // namespace

int probe(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
          std::istream& input, bool inputIsTerminal)
{
    // Every flag and option is taken out first, so only the project folder may remain. Exactly one
    // of --port and --tcp is required, --table takes only read or write, and --data needs --write.
    const bool json = takeFlag(arguments, "--json");
    const bool write = takeFlag(arguments, "--write");
    const bool yes = takeFlag(arguments, "--yes");
    const bool keep = takeFlag(arguments, "--keep");
    const bool decode = takeFlag(arguments, "--decode");
    const std::optional<std::string> port = takeOption(arguments, "--port");
    const std::optional<std::string> tcp = takeOption(arguments, "--tcp");
    const std::optional<std::string> table = takeOption(arguments, "--table");
    const std::optional<std::string> dataFile = takeOption(arguments, "--data");
    if (arguments.size() != 1 || port.has_value() == tcp.has_value() || (port && port->empty()) ||
        (table && *table != "read" && *table != "write") ||
        (dataFile && (dataFile->empty() || !write))) {
        err << kProbeUsage;
        return 2;
    }
    const std::optional<ProbeEndpoint> parsedEndpoint = endpointOfOptions(port, tcp, err);
    if (!parsedEndpoint)
        return 2;
    const ProbeEndpoint endpoint = *parsedEndpoint;
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const std::optional<Configuration> project = loadRules(arguments[0], err);
    if (!project)
        return 2;
    // When --table is absent, the comparison with "write" is false, so the read table is used.
    const AccessTableKind kind = table == "write" ? AccessTableKind::Write : AccessTableKind::Read;
    const std::vector<ProbeRule> rules = probeRules(project->tables.table(kind), kind);

    ProbeOptions options;
    // Writes are sent only for the write table. With the read table, --write is accepted, but
    // sendWrites stays false.
    options.sendWrites = write && kind == AccessTableKind::Write;
    if (dataFile) {
        const std::optional<DataBytes> area = readWriteData(*dataFile, err);
        if (!area)
            return 2;
        options.writeArea = *area;
    }
    // Confirmation comes before the line is opened. When it is declined, nothing is sent and the
    // exit code is 2.
    if (options.sendWrites && !confirmWrites(writePlan(rules), yes, err, input, inputIsTerminal))
        return 2;

    const LangStrings& strings = cliTexts();
    const char* section =
        kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
    // Said once the line is open: the first rule's outcome, or the end of a pass without rules.
    bool headed = json;
    // The heading is printed lazily, so a session that fails to open the port prints only its
    // failure on `err`.
    const auto head = [&] {
        if (headed)
            return;
        headed = true;
        out << "probe of " << section << " over " << escapeControlCharacters(endpoint.text())
            << " ("
            << (endpoint.tcp()
                    ? "Modbus TCP, time-out " +
                          std::to_string(probeTimeout(project->parameters).count()) + " ms"
                    : lineSettingsText(project->parameters, cliTexts()))
            << ")\n";
    };
    // The callback's index points into `rules`. It prints each row as its outcome arrives, and
    // only in text mode.
    const ProbeSessionResult session = probeSession(
        endpoint, project->parameters, project->tables, kind, rules, options, {},
        [&](std::size_t index, const RuleOutcome& outcome) {
            if (json)
                return;
            head();
            const ProbeRule& rule = rules[index];
            out << "row " << rule.row << ": slave " << rule.slave << ", function "
                << functionText(rule.function, strings) << ", address " << rule.address
                << ", count " << rule.count << ": "
                << escapeControlCharacters(outcomeStatusText(outcome, strings));
            // A round-trip time is shown only for rules that were actually sent.
            if (outcome.status != ProbeStatus::NotSent &&
                outcome.status != ProbeStatus::RuleInvalid)
                out << " in " << millisecondsText(static_cast<double>(outcome.roundTripUs));
            if (!outcome.values.empty())
                out << ": " << outcomeValuesText(rule, outcome);
            out << '\n';
            if (decode)
                if (const std::optional<RegisterDecoding> decoding = readingDecoded(rule, outcome))
                    for (const std::string& line : decodingLines(*decoding))
                        out << "  " << line << '\n';
            // Each row is flushed so it shows while the rest of the pass is still running.
            out << std::flush;
        });
    if (session.failure) {
        err << "telvan-cli: " << portFailureText(*session.failure, endpoint, strings) << '\n';
        return 2;
    }
    // This covers a pass with no rules, where the callback never printed the heading.
    head();
    const ProbePass& pass = session.pass;
    const ProbeEstimate& estimate = session.estimate;
    if (json) {
        Json items = Json::array();
        for (std::size_t index = 0; index < rules.size(); ++index) {
            const ProbeRule& rule = rules[index];
            const RuleOutcome& outcome = pass.outcomes[index];
            Json item = {{"section", section},
                         {"row", rule.row},
                         {"slave", rule.slave},
                         {"function", rule.function},
                         {"address", rule.address},
                         {"count", rule.count},
                         {"status", outcomeStatusCode(outcome.status)},
                         {"exception", outcome.exception},
                         {"round_trip_us", outcome.roundTripUs},
                         {"values", outcome.values}};
            // The exception name is added only for the Exception status. A fault is described in
            // preference to the plain detail text, and an empty detail is left out.
            if (outcome.status == ProbeStatus::Exception)
                item["exception_name"] = exceptionName(outcome.exception, strings);
            if (outcome.fault)
                item["detail"] = describe(*outcome.fault, builtInTexts());
            else if (!outcome.detail.empty())
                item["detail"] = outcome.detail;
            if (decode)
                if (const std::optional<RegisterDecoding> decoding = readingDecoded(rule, outcome))
                    item["decoded"] = decodingJson(*decoding);
            items.push_back(std::move(item));
        }
        // The estimates are rounded to the nearest whole microsecond.
        out << jsonText(Json{{"rules", std::move(items)},
                             {"data", pass.readArea},
                             {"pass_us", pass.passUs},
                             {"estimate_us", std::llround(estimate.passUs)},
                             {"estimate_without_delay_us", std::llround(estimate.withoutDelayUs)},
                             {"answered", pass.answered},
                             {"timed_out", pass.timedOut},
                             {"failed", pass.failed},
                             {"not_sent", pass.notSent}});
    } else {
        // Counts and timing are printed even when there are no rules, after the no-rules line.
        if (rules.empty())
            out << strings[Msg::ProbeNoRules] << '\n';
        out << passCountsText(pass, strings) << '\n'
            << probeTimingText(static_cast<double>(pass.passUs), estimate, endpoint.tcp(), strings)
            << '\n';
    }
    // Evidence is kept after the result is printed. In JSON mode this writes a second JSON object
    // after the first, and a failure to keep it turns the exit code into 2.
    if (keep) {
        const EvidenceWrite kept = keepEvidence(
            pathFromUtf8(arguments[0]),
            probeEvidence(*project, rules, pass, estimate, endpoint.tcp(),
                          evidenceLine(endpoint, false, project->parameters, strings), strings),
            std::chrono::system_clock::now());
        if (!kept.file) {
            err << "telvan-cli: the evidence was not kept: " << kept.failure << '\n';
            return 2;
        }
        if (json)
            out << jsonText(Json{{"evidence", pathToUtf8(*kept.file)}});
        else
            out << "evidence kept: " << pathToUtf8(*kept.file) << '\n';
    }
    // A rule that timed out or failed makes the exit code 1; other outcomes, such as an exception
    // answer or a rule not sent, leave it at 0.
    return pass.timedOut + pass.failed > 0 ? 1 : 0;
}

} // namespace telvan::cli
