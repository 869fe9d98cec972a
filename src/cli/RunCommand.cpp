/*
 * Runs a built configuration's rules as a converter against slaves reached over a serial port, TCP
 * or the simulated slaves, and stops on a stop signal or after --seconds. Every tick of the
 * session prints a status line, as text or as a JSON object, and the end prints a per-rule summary
 * and can keep evidence in the project. DMX levels come in over sACN or from a JSON file, or go
 * out over sACN, and the configuration's DMX direction decides which of these are allowed. A
 * shared DmxExchange carries the sACN receiver or sender into the BenchSession, which owns the
 * ConverterRun whose rules and statistics are reported. The exit code is 1 when any rule was
 * requested but never answered, or when writes failed.
 */
#include "RunCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "StopSignals.h"
#include "base/Clock.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "bus/BenchSession.h"
#include "bus/ConverterRun.h"
#include "bus/DmxExchange.h"
#include "bus/EvidenceOf.h"
#include "bus/ProbeWriteData.h"
#include "dmx/SacnSocket.h"
#include "model/Configuration.h"

#include <cmath>
#include <ctime>

namespace telvan::cli {

namespace {

// Built once at static initialisation and printed after each usage error.
const std::string kRunUsage = usageLine("run");

// "10:42:07", local time.
std::string clockText(std::chrono::system_clock::time_point when)
{
    // localtime_r gives local time into a caller-owned struct; the 16-byte buffer holds "HH:MM:SS"
    // and its terminator.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// "; line lost since 10:42:07" while no request finds a line.
std::string lineLostText(const ConverterRun& run)
{
    const auto since = run.lineLostSince();
    return since ? "; line lost since " + clockText(*since) : std::string();
}

// "; sACN: Desk A and Desk B both send ..." when two sources share the priority followed.
std::string sacnConflictText(const DmxExchange& dmx)
{
    const std::optional<SacnSources::Conflict> conflict = dmx.sacnConflict();
    if (!conflict)
        return {};
    return "; sACN: " + escapeControlCharacters(withValues(
                            cliTexts()[Msg::SacnTwoSources],
                            {conflict->kept, conflict->other, std::to_string(conflict->priority)}));
}

double milliseconds(double microseconds)
{
    // Rounds to hundredths of a millisecond: 12345 µs gives round(1234.5) = 1235, then 12.35 ms.
    return std::round(microseconds / 10.0) / 100.0;
}

Json ruleJson(const ConverterRun& run, std::size_t index)
{
    const ProbeRule& rule = run.rules()[index];
    const RunRuleStats& stats = run.stats()[index];
    // "slot" is the rule's index in the run, while "row" is its row in the access table.
    Json item = {{"slot", index},
                 {"section", rule.write() ? access::kWriteSection : access::kReadSection},
                 {"row", rule.row},
                 {"requests", stats.requests},
                 {"answers", stats.answers},
                 {"timeouts", stats.timeouts},
                 {"exceptions", stats.exceptions},
                 {"bad_replies", stats.badReplies},
                 {"no_connection", stats.noConnection},
                 {"blocked", stats.blocked},
                 {"last_ms", milliseconds(static_cast<double>(stats.lastUs))},
                 {"mean_ms", milliseconds(stats.meanUs())},
                 {"max_ms", milliseconds(static_cast<double>(stats.maxUs))}};
    if (run.converted(index))
        item["note"] = "converted on the device, not modelled here";
    return item;
}

Json runJson(const ConverterRun& run, const DmxExchange& dmx, std::int64_t seconds)
{
    // One object per rule, in rule order, so an object's position matches its "slot".
    Json rules = Json::array();
    for (std::size_t index = 0; index < run.rules().size(); ++index)
        rules.push_back(ruleJson(run, index));
    const DmxChannels levels = run.dmx();
    Json json = {{"time_s", seconds},
                 {"rules", rules},
                 {"pass_ms", milliseconds(static_cast<double>(run.passUs()))},
                 {"bus_load", std::round(run.busLoad() * 1000.0) / 1000.0},
                 {"dmx", std::vector<int>(levels.begin(), levels.end())}};
    // Both keys appear only while the condition holds, so a consumer must treat them as optional.
    if (const auto since = run.lineLostSince())
        json["line_lost_since"] = clockText(*since);
    if (const std::optional<SacnSources::Conflict> conflict = dmx.sacnConflict())
        json["sacn_conflict"] = {
            {"kept", conflict->kept}, {"other", conflict->other}, {"priority", conflict->priority}};
    return json;
}

// "3 s: pass 12.3 ms, bus load 4 %: 57 requests, 57 answered, 0 timed out, 0 exceptions, 0 bad
// replies, 0 rules blocked", and two sACN sources at one priority when there are.
std::string secondLine(const ConverterRun& run, const DmxExchange& dmx, std::int64_t seconds)
{
    // runTotals sums the per-rule statistics and counts the blocked rules; bus load is shown as a
    // whole percent, so 0.04567 gives "5 %".
    const auto [total, blocked] = runTotals(run.stats());
    return std::to_string(seconds) + " s: pass " +
           millisecondsText(static_cast<double>(run.passUs())) + ", bus load " +
           std::to_string(std::lround(run.busLoad() * 100)) +
           " %: " + std::to_string(total.requests) + " requests, " + std::to_string(total.answers) +
           " answered, " + std::to_string(total.timeouts) + " timed out, " +
           std::to_string(total.exceptions) + " exceptions, " + std::to_string(total.badReplies) +
           " bad replies, " + std::to_string(total.noConnection) + " without connection, " +
           std::to_string(blocked) + " rules blocked" + lineLostText(run) + sacnConflictText(dmx);
}

// "sacn:UNIVERSE", then for an output "@HOST", then ":PORT" (a test rig's; 5568 unless given).
struct SacnOption
{
    std::uint16_t universe = 1;
    std::string host;
    // 0 stands for no port given.
    std::uint16_t port = 0;
};

std::optional<SacnOption> sacnOption(const std::string& text, bool output)
{
    if (!text.starts_with("sacn:"))
        return std::nullopt;
    // For an output, "sacn:7@desk:6000" leaves "7@desk:6000"; the last colon comes after the '@',
    // so 6000 is the port, then "desk" the host and 7 the universe.
    std::string rest = text.substr(5);
    SacnOption option;
    const std::size_t colon = rest.rfind(':');
    // For an output, a colon counts as a port separator only when an '@' comes before it;
    // "sacn:7:6000" as an output keeps "7:6000" and then fails as a universe.
    if (colon != std::string::npos && (output ? rest.find('@') < colon : true)) {
        const std::optional<std::int32_t> port = parseInteger(rest.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535)
            return std::nullopt;
        option.port = static_cast<std::uint16_t>(*port);
        rest.resize(colon);
    }
    const std::size_t at = rest.find('@');
    if (at != std::string::npos) {
        // A host is refused on an input and when it is empty after the '@'.
        if (!output || at + 1 == rest.size())
            return std::nullopt;
        option.host = rest.substr(at + 1);
        rest.resize(at);
    }
    const std::optional<std::int32_t> universe = parseInteger(rest);
    // The universe must lie within the E1.31 range.
    if (!universe || *universe < e131::kFirstUniverse || *universe > e131::kLastUniverse)
        return std::nullopt;
    option.universe = static_cast<std::uint16_t>(*universe);
    return option;
}

} // namespace

int runConverter(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
                 std::istream& input, bool inputIsTerminal)
{
    const bool json = takeFlag(arguments, "--json");
    const bool write = takeFlag(arguments, "--write");
    const bool yes = takeFlag(arguments, "--yes");
    const bool command = takeFlag(arguments, "--command");
    const bool simulated = takeFlag(arguments, "--simulated");
    const bool keep = takeFlag(arguments, "--keep");
    const std::optional<std::string> port = takeOption(arguments, "--port");
    const std::optional<std::string> tcp = takeOption(arguments, "--tcp");
    const std::optional<std::string> seconds = takeOption(arguments, "--seconds");
    const std::optional<std::string> dmxFile = takeOption(arguments, "--dmx-in-file");
    const std::optional<std::string> dmxIn = takeOption(arguments, "--dmx-in");
    const std::optional<std::string> dmxOut = takeOption(arguments, "--dmx-out");
    const std::optional<SacnOption> sacnIn = dmxIn ? sacnOption(*dmxIn, false) : std::nullopt;
    const std::optional<SacnOption> sacnOut = dmxOut ? sacnOption(*dmxOut, true) : std::nullopt;
    // Each DMX option must be a valid sacn: form, and --dmx-in and --dmx-in-file exclude each
    // other.
    if ((dmxIn && !sacnIn) || (dmxOut && !sacnOut) || (dmxIn && dmxFile)) {
        sayFailure(err, Msg::CliDmxTakes);
        err << kRunUsage;
        return 2;
    }
    // Exactly one line must be chosen among --port, --tcp and --simulated.
    const int lines = (port ? 1 : 0) + (tcp ? 1 : 0) + (simulated ? 1 : 0);
    // Without --seconds the limit is 0, which means the run lasts until a stop signal.
    const std::optional<std::int32_t> runSeconds = seconds ? parseInteger(*seconds) : 0;
    if (arguments.size() != 1 || lines != 1 || (port && port->empty()) || !runSeconds ||
        *runSeconds < 0 || (dmxFile && dmxFile->empty())) {
        err << kRunUsage;
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const LoadedConfiguration loaded = loadConfiguration(pathFromUtf8(arguments[0]));
    const Configuration& configuration = loaded.configuration;
    // A configuration that did not build is reported with its build problem, and nothing runs.
    if (!configuration.built()) {
        err << "telvan-cli: " << cliTexts()[Msg::CliNothingToRun]
            << describe(*configuration.buildProblem, cliTexts()) << '\n';
        return 2;
    }
    // DMX sources are accepted only when the configuration's DMX is an input, and an sACN output
    // only when it is an output.
    if ((sacnIn || dmxFile) && configuration.settings.dmxOutput) {
        sayFailure(err, Msg::CliDmxIsOutput);
        return 2;
    }
    if (sacnOut && !configuration.settings.dmxOutput) {
        sayFailure(err, Msg::CliDmxIsInput);
        return 2;
    }
    SystemClock clock;
    // The receiver or sender is attached to the exchange before the session is built, so the
    // session starts with them in place.
    auto exchange = std::make_shared<DmxExchange>(clock);
    std::string sacnFailure;
    if (sacnIn &&
        !(exchange->receiver = SacnReceiver::open(sacnIn->universe, sacnIn->port, sacnFailure))) {
        err << "telvan-cli: " << cliTexts()[Msg::CliSacnNotReceived] << sacnFailure << '\n';
        return 2;
    }
    if (sacnOut && !(exchange->sender = SacnSender::open(sacnOut->universe, sacnOut->host,
                                                         sacnOut->port, sacnFailure))) {
        err << "telvan-cli: " << cliTexts()[Msg::CliSacnNotSent] << sacnFailure << '\n';
        return 2;
    }
    BenchSession session(configuration, write, clock, exchange);
    ConverterRun& converter = session.converter();
    const DmxExchange& dmx = session.dmx();
    // Levels from the file are handed to the converter once, before the run starts.
    if (dmxFile) {
        const FileBytes file = readRegularFile(pathFromUtf8(*dmxFile));
        std::string why = file ? std::string() : file.reason;
        const std::optional<std::vector<std::uint8_t>> levels =
            file ? dmxLevelsFromJson(file.bytes, cliTexts(), why) : std::nullopt;
        if (!levels) {
            err << "telvan-cli: " << *dmxFile << ": " << why << '\n';
            return 2;
        }
        converter.receiveDmx(*levels);
    }
    if (command)
        converter.command();
    // Writes are confirmed before any line is opened, so declining returns 2 before anything can
    // be sent.
    if (write && !confirmWrites(writePlan(converter.rules()), yes, err, input, inputIsTerminal))
        return 2;

    std::optional<ProbeEndpoint> endpoint;
    // Simulated slaves need no endpoint, so session.open gets nullopt.
    if (!simulated) {
        endpoint = endpointOfOptions(port, tcp, err);
        if (!endpoint)
            return 2;
    }
    if (const std::optional<std::string> failure = session.open(endpoint, cliTexts())) {
        err << "telvan-cli: " << *failure << '\n';
        return 2;
    }
    if (!json)
        out << "running " << converter.rules().size() << " rules of "
            << (configuration.usedTable() == AccessTableKind::Read ? access::kReadSection
                                                                   : access::kWriteSection)
            << " over " << (simulated ? "the simulated slaves at " : "")
            << escapeControlCharacters(session.endpoint().text()) << ", DMX "
            << (configuration.settings.dmxOutput ? "output" : "input") << " of "
            << configuration.settings.dmxChannels() << " channels"
            << (configuration.usedTable() == AccessTableKind::Write && !write
                    ? "; write rules are shown, not sent (--write sends them)"
                    : "")
            << '\n'
            << std::flush;

    // Signals are watched from here on, and the callback polls them to end the run.
    const StopSignals signals;
    std::stop_source stop;
    std::int64_t elapsed = 0;
    // The callback counts its own calls as elapsed seconds, prints one line per call and asks for
    // a stop once a signal arrived or a positive limit is reached.
    session.run(stop.get_token(), [&] {
        ++elapsed;
        out << (json ? jsonText(runJson(converter, dmx, elapsed))
                     : secondLine(converter, dmx, elapsed) + "\n")
            << std::flush;
        if (StopSignals::received() || (*runSeconds > 0 && elapsed >= *runSeconds))
            stop.request_stop();
    });

    bool silentRule = false;
    // A rule counts as silent when it sent requests and got no answer to any of them.
    for (std::size_t index = 0; index < converter.rules().size(); ++index) {
        const RunRuleStats& stats = converter.stats()[index];
        silentRule = silentRule || (stats.requests > 0 && stats.answers == 0);
    }
    if (json) {
        // The summary reuses the tick object, tagged with "event" and the write-failure flag.
        Json summary = runJson(converter, dmx, elapsed);
        summary["event"] = "summary";
        summary["writes_failed"] = converter.writesFailed();
        out << jsonText(summary);
    } else {
        for (std::size_t index = 0; index < converter.rules().size(); ++index) {
            const ProbeRule& rule = converter.rules()[index];
            const RunRuleStats& stats = converter.stats()[index];
            out << "row " << rule.row << " (slave " << rule.slave << ", address " << rule.address
                << "): " << stats.requests << " requests, " << stats.answers << " answered, "
                << stats.timeouts << " timed out, " << stats.exceptions << " exceptions, "
                << stats.badReplies << " bad replies, " << stats.noConnection
                << " without connection";
            if (stats.answers > 0)
                out << "; last " << millisecondsText(static_cast<double>(stats.lastUs)) << ", mean "
                    << millisecondsText(stats.meanUs()) << ", longest "
                    << millisecondsText(static_cast<double>(stats.maxUs));
            if (stats.blocked)
                out << "; blocked after Max Error";
            if (converter.converted(index))
                out << "; converted on the device, not modelled here";
            out << '\n';
        }
        if (converter.writesFailed())
            out << "writes failed: the slaves may not hold what the run sent\n";
    }
    if (keep) {
        // The evidence records the run together with the estimated answered pass time and a line
        // describing the endpoint, and is stamped with the current time.
        const EvidenceWrite kept = keepEvidence(
            pathFromUtf8(arguments[0]),
            runEvidence(configuration, converter, estimateBusTiming(configuration).passAnsweredUs,
                        evidenceLine(session.endpoint(), session.simulated(),
                                     configuration.parameters, cliTexts()),
                        cliTexts()),
            std::chrono::system_clock::now());
        if (!kept.file) {
            err << "telvan-cli: the evidence was not kept: " << kept.failure << '\n';
            return 2;
        }
        if (json)
            out << jsonText(Json{{"event", "evidence"}, {"file", pathToUtf8(*kept.file)}});
        else
            out << "evidence kept: " << pathToUtf8(*kept.file) << '\n';
    }
    // A silent rule or failed writes give 1 even when everything else went well.
    return silentRule || converter.writesFailed() ? 1 : 0;
}

} // namespace telvan::cli
