/*
 * Serves simulated slaves built from a project folder's rules, on a serial port or a TCP endpoint,
 * until a stop signal arrives or --seconds runs out. Options fill a SlaveServerSetup (endpoint,
 * reply delay, bad-CRC IDs, line) and a SlaveFaults (silent IDs, forced exceptions). Values come
 * from the --values kind or a CSV file. The server reports every request to a listener that prints
 * only dropped clients, unanswered requests, writes and refusals. A mutex keeps those lines from
 * interleaving with the start and stop lines. Any setup failure exits with 2, and a normal stop
 * exits with 0.
 */
#include "SlavesCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "LineOptions.h"
#include "StopSignals.h"
#include "base/FileIo.h"
#include "bus/ProbeReport.h"
#include "bus/SlaveServer.h"
#include "model/Configuration.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace telvan::cli {

namespace {

const std::string kSlavesUsage = usageLine("slaves");

// "10:42:07.125", local time.
std::string clockText(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    // The milliseconds since the epoch modulo 1000 give the fraction of the current second. For
    // example, 1000007 ms gives 7, printed with %03d as ".007". localtime_r is the POSIX reentrant
    // form, so a listener call on another thread cannot disturb the shared tm.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", text, static_cast<int>(millis));
    return withMillis;
}

// Joins values with ", ", giving "1, 2, 3" for three values and an empty string for none.
std::string joined(const std::vector<std::uint16_t>& values)
{
    std::string text;
    for (const std::uint16_t value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    return text;
}

// "7:3" as slave 7, exception 3.
bool parseException(const std::string& text, std::map<int, int>& exceptions)
{
    // Text without a colon is rejected. Slave must be 0 to 255 and code 1 to 255, with spaces
    // around either part trimmed. A later entry for the same slave replaces the earlier one in the
    // map.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::optional<std::int32_t> slave = parseInteger(trimView(text.substr(0, colon)));
    const std::optional<std::int32_t> code = parseInteger(trimView(text.substr(colon + 1)));
    if (!slave || !code || *slave < 0 || *slave > 255 || *code < 1 || *code > 255)
        return false;
    exceptions[*slave] = *code;
    return true;
}

// Each text must be a single ID from 0 to 255. Duplicates collapse in the set. The scan stops at
// the first bad text, leaving earlier IDs inserted, and the caller then exits anyway.
bool parseSlaveIds(const std::vector<std::string>& texts, std::set<int>& ids)
{
    for (const std::string& text : texts) {
        const std::optional<std::int32_t> id = parseInteger(trimView(text));
        if (!id || *id < 0 || *id > 255)
            return false;
        ids.insert(*id);
    }
    return true;
}

} // namespace

int slaves(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    const std::optional<std::string> port = takeOption(arguments, "--port");
    const std::optional<std::string> tcp = takeOption(arguments, "--tcp");
    const std::optional<std::string> valuesKind = takeOption(arguments, "--values");
    const std::optional<std::string> valuesFile = takeOption(arguments, "--values-file");
    const std::optional<std::string> delay = takeOption(arguments, "--delay");
    const std::optional<std::string> seconds = takeOption(arguments, "--seconds");
    const std::vector<std::string> silent = takeOptions(arguments, "--silent");
    const std::vector<std::string> exceptions = takeOptions(arguments, "--exception");
    const std::vector<std::string> badCrc = takeOptions(arguments, "--bad-crc");
    // takeLineOptions reports its own error, so only the exit code is left to give.
    std::optional<LineOptions> line = takeLineOptions(arguments, err);
    if (!line)
        return 2;
    // Exactly one positional argument (the project folder) is allowed, exactly one of --port and
    // --tcp, a non-empty port, and not both --values and --values-file.
    if (arguments.size() != 1 || port.has_value() == tcp.has_value() || (port && port->empty()) ||
        (valuesKind && valuesFile)) {
        err << kSlavesUsage;
        return 2;
    }
    SlaveServerSetup setup;
    if (tcp) {
        // "[HOST:]PORT", the port 0 letting the system pick one.
        const std::size_t colon = tcp->rfind(':');
        // rfind splits at the last colon, so "[::1]:502" yields host "[::1]" and port 502, and the
        // brackets are stripped below to "::1". Text with no colon is the port alone on 127.0.0.1.
        const std::string host = colon == std::string::npos ? "127.0.0.1" : tcp->substr(0, colon);
        const std::optional<std::int32_t> number =
            parseInteger(colon == std::string::npos ? *tcp : tcp->substr(colon + 1));
        if (!number || *number < 0 || *number > 65535) {
            sayFailure(err, Msg::CliSlavesTcpTakes);
            return 2;
        }
        setup.tcpHost = host.size() > 1 && host.front() == '[' && host.back() == ']'
                            ? host.substr(1, host.size() - 2)
                            : host;
        setup.tcpPort = *number;
    } else {
        setup.serialPort = *port;
    }
    ValueSource source;
    if (valuesKind) {
        const std::optional<ValueSource> parsed = valueSourceOf(*valuesKind);
        if (!parsed) {
            sayFailure(err, Msg::CliValuesTakes);
            return 2;
        }
        source = *parsed;
    }
    // A missing --delay or --seconds counts as 0. The delay is accepted from 0 to 60000 ms, and 0
    // seconds means serve until a stop signal.
    const std::optional<std::int32_t> delayMs = delay ? parseInteger(*delay) : 0;
    const std::optional<std::int32_t> runSeconds = seconds ? parseInteger(*seconds) : 0;
    SlaveFaults faults;
    // all_of stops at the first exception text that fails, but any failure here ends the command
    // with 2, so partly filled faults are never used.
    if (!delayMs || *delayMs < 0 || *delayMs > 60000 || !runSeconds || *runSeconds < 0 ||
        !parseSlaveIds(silent, faults.silent) || !parseSlaveIds(badCrc, setup.badCrc) ||
        !std::all_of(exceptions.begin(), exceptions.end(), [&](const std::string& text) {
            return parseException(text, faults.exceptions);
        })) {
        sayFailure(err, Msg::CliSlaveOptionsTake);
        err << kSlavesUsage;
        return 2;
    }
    // Bad CRCs are only offered on a serial port; TCP takes no bad-CRC option.
    if (!badCrc.empty() && tcp) {
        sayFailure(err, Msg::CliBadCrcSerial);
        return 2;
    }
    setup.delayMs = *delayMs;

    if (!isProjectFolder(arguments[0], err))
        return 2;
    const LoadedConfiguration loaded = loadConfiguration(pathFromUtf8(arguments[0]));
    SimulatedSlaves simulated = SimulatedSlaves::fromConfiguration(loaded.configuration, source);
    // A configuration whose rules give no slave ID leaves nothing to serve.
    if (simulated.slaveIds().empty()) {
        sayFailure(err, Msg::CliNothingToServe, {arguments[0]});
        return 2;
    }
    // A read failure or a refused file ends the command with 2. Single CSV lines that
    // setValuesFromCsv refuses are only reported on err, and serving goes on with the rest.
    if (valuesFile) {
        const FileBytes file = readRegularFile(pathFromUtf8(*valuesFile));
        if (!file) {
            sayFailure(err, Msg::CliCannotRead,
                       {*valuesFile,
                        file.status == ReadStatus::Missing ? noSuchFileReason() : file.reason});
            return 2;
        }
        const SimulatedSlaves::ValuesRead read = simulated.setValuesFromCsv(file.bytes);
        if (read.failure) {
            sayFailure(err, Msg::CliValuesFileRefused, {*valuesFile, *read.failure});
            return 2;
        }
        for (const std::string& line : read.refused)
            err << "telvan-cli: " << *valuesFile << ": " << line << '\n';
    }
    simulated.setFaults(faults);
    // Line options given on the command line are laid over the line settings of the loaded
    // configuration.
    setup.line = line->over(loaded.configuration.settings.line());

    // The IDs and range count are taken here because simulated is moved into the server at start.
    const std::vector<int> ids = simulated.slaveIds();
    const std::size_t rangeCount = simulated.ranges().size();
    const LangStrings& strings = cliTexts();
    std::mutex printing;
    const auto listener = [&](const ServedRequest& served) {
        const bool unanswered = served.unanswered != ServedRequest::Unanswered::No;
        // Plain reads that were answered are not printed. Only dropped clients, unanswered
        // requests, writes and exception replies reach the output.
        if (!served.clientDropped && !unanswered && !served.write() && served.exception == 0)
            return;
        const std::string when = clockText(std::chrono::system_clock::now());
        const std::lock_guard lock(printing);
        if (served.clientDropped) {
            if (json)
                out << jsonText(
                           {{"event", "client_dropped"}, {"time", when}, {"client", served.client}})
                    << std::flush;
            else
                out << when << " " << served.client << " dropped: it did not read its replies\n"
                    << std::flush;
        } else if (unanswered) {
            // An unanswered request has two printed causes: the slave was made silent by --silent,
            // or no rule names that slave.
            const bool known = served.unanswered == ServedRequest::Unanswered::SilentSlave;
            if (json)
                out << jsonText({{"event", "unanswered"},
                                 {"time", when},
                                 {"slave", served.slave},
                                 {"function", served.function},
                                 {"address", served.address},
                                 {"reason", known ? "silent" : "no_rule_names_slave"}})
                    << std::flush;
            else
                out << when << " slave " << served.slave << " not answered (function "
                    << static_cast<int>(served.function) << " at address " << served.address
                    << "): " << (known ? "silent on purpose" : "no rule names this slave") << '\n'
                    << std::flush;
        } else if (json) {
            // An exception reply carries its code and a write carries the written values, each
            // under its own key.
            Json item = {{"event", served.exception ? "refused" : "write"},
                         {"time", when},
                         {"slave", served.slave},
                         {"function", served.function},
                         {"address", served.address},
                         {"count", served.count}};
            if (served.exception)
                item["exception"] = served.exception;
            else
                item["values"] = served.written;
            out << jsonText(item) << std::flush;
        } else if (served.exception) {
            out << when << " slave " << served.slave << " refused function "
                << static_cast<int>(served.function) << " at address " << served.address
                << ", count " << served.count << ": exception " << served.exception << " ("
                << exceptionName(served.exception, strings) << ")\n"
                << std::flush;
        } else {
            out << when << " slave " << served.slave << " wrote function "
                << static_cast<int>(served.function) << " at address " << served.address << ": "
                << joined(served.written) << '\n'
                << std::flush;
        }
    };

    // Installed before the server starts, so a Ctrl+C while serving sets the flag instead of
    // ending the process.
    const StopSignals signals;
    PortOpenFailure failure;
    // start takes the simulated slaves by move. On failure it returns null and fills failure,
    // which is then described for the chosen endpoint.
    const std::unique_ptr<SlaveServer> server =
        SlaveServer::start(std::move(simulated), setup, listener, failure);
    if (!server) {
        err << "telvan-cli: " << portFailureText(failure, setup.endpoint(), strings) << '\n';
        return 2;
    }
    {
        // Locked because the server is already running and the listener may print at the same
        // time.
        const std::lock_guard lock(printing);
        const std::string idText = slaveIdsText(ids);
        if (json) {
            Json first = {{"event", "listening"}, {"where", server->where()}};
            if (tcp)
                first["port"] = server->tcpPort();
            else
                first["line"] = serialLineText(setup.line, builtInTexts());
            first["slaves"] = ids;
            first["ranges"] = rangeCount;
            out << jsonText(first) << std::flush;
        } else {
            out << (tcp ? "listening on " : "serving on ") << server->where()
                << (tcp ? "" : " (" + serialLineText(setup.line, cliTexts()) + ")") << '\n'
                << "slaves " << idText << ": " << rangeCount << " ranges\n"
                << std::flush;
        }
    }
    // end only matters when runSeconds is above 0. Polling every 50 ms means a stop or the time
    // limit is noticed within about that long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(*runSeconds);
    while (!StopSignals::received() && (*runSeconds == 0 || std::chrono::steady_clock::now() < end))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The server is stopped first, then the lock is taken so the final count cannot land in the
    // middle of a listener line.
    server->stop();
    const std::lock_guard lock(printing);
    if (json)
        out << jsonText({{"event", "stopped"}, {"answered", server->answered()}});
    else
        out << "stopped after " << server->answered() << " requests answered\n";
    return 0;
}

} // namespace telvan::cli
