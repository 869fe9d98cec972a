/*
 * Checks which slaves answer on a port or TCP endpoint, optionally across several line settings,
 * without writing anything. The options choose the endpoint, IDs, time-out and line settings.
 * runScan then runs on a jthread while the calling thread polls for Ctrl+C or SIGTERM every 20 ms
 * and passes a stop request through the stop token. The worker's callbacks print each line setting
 * tried and each slave found, as text or as one JSON event per line. With --expect, the finds are
 * compared with the project's configuration, and the exit code says whether any slave the rules
 * name stayed silent.
 */
#include "ScanCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "StopSignals.h"
#include "base/Text.h"
#include "bus/BusScan.h"
#include "bus/ProbeReport.h"
#include "bus/ScanExpectation.h"
#include "model/Configuration.h"

#include <atomic>
#include <thread>

namespace telvan::cli {

namespace {

const std::string kScanUsage = usageLine("scan");

// Returns null when no line is known. A parity index outside kParityItems prints as "?" instead of
// indexing past the table.
Json lineJson(const std::optional<SerialLine>& line)
{
    if (!line)
        return nullptr;
    return {{"baud", line->baudRate},
            {"parity", line->parity < kParityItems.size() ? kParityItems[line->parity] : "?"},
            {"stop_bits", line->stopBits}};
}

} // namespace

int scan(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    const bool expect = takeFlag(arguments, "--expect");
    const std::optional<std::string> port = takeOption(arguments, "--port");
    const std::optional<std::string> tcp = takeOption(arguments, "--tcp");
    const std::optional<std::string> idsText = takeOption(arguments, "--ids");
    const std::optional<std::string> settings = takeOption(arguments, "--line-settings");
    const std::optional<std::string> timeoutText = takeOption(arguments, "--timeout");
    // Rejects bad use. Exactly one of --port and --tcp must be given: equal has_value means both
    // or neither. At most one positional argument is allowed, the project folder. --line-settings
    // takes only "auto" or "project". Both "project" and --expect need that folder because they
    // read its configuration.
    if (arguments.size() > 1 || port.has_value() == tcp.has_value() || (port && port->empty()) ||
        (settings && *settings != "auto" && *settings != "project") ||
        (settings == "project" && arguments.empty()) || (expect && arguments.empty())) {
        err << kScanUsage;
        // Only the case of project line settings without a folder gets a message after the usage
        // line.
        if (settings == "project" && arguments.empty())
            sayFailure(err, Msg::CliLineSettingsProject);
        return 2;
    }
    // Without --ids every ID from 1 to 247 is asked. Without --timeout it is 50 ms, and only 1 to
    // 10000 is accepted, so "--timeout 0" exits with 2.
    const std::optional<std::vector<int>> ids = scanIdsOf(idsText.value_or("1-247"));
    const std::optional<std::int32_t> timeoutMs =
        timeoutText ? parseInteger(*timeoutText) : std::optional<std::int32_t>(50);
    if (!ids || !timeoutMs || *timeoutMs < 1 || *timeoutMs > 10000) {
        sayFailure(err, Msg::CliScanTakes);
        return 2;
    }
    // endpointOfOptions writes its own error to err, so only the exit code is left to give here.
    const std::optional<ProbeEndpoint> parsedEndpoint = endpointOfOptions(port, tcp, err);
    if (!parsedEndpoint)
        return 2;
    const ProbeEndpoint endpoint = *parsedEndpoint;
    std::optional<SerialLine> projectLine;
    Configuration configuration;
    // Without a folder the configuration stays default-built and projectLine stays empty, so
    // scanLineSettings receives nullopt.
    if (!arguments.empty()) {
        if (!isProjectFolder(arguments[0], err))
            return 2;
        configuration = loadConfiguration(pathFromUtf8(arguments[0])).configuration;
        projectLine = configuration.settings.line();
    }
    // With --expect each find is said beside the rules that name its slave.
    const std::map<int, std::vector<RuleRef>> named =
        expect ? slavesNamed(configuration) : std::map<int, std::vector<RuleRef>>{};
    const auto namedText = [&](int slave) -> std::optional<std::string> {
        const auto rules = named.find(slave);
        if (rules == named.end())
            return std::nullopt;
        return rulesText(rules->second, cliTexts());
    };
    // Dereferencing projectLine in the "project" case relies on the usage check, which demands a
    // folder there, so projectLine was set from the loaded configuration.
    const std::vector<SerialLine> lines = settings == "project"
                                              ? std::vector<SerialLine>{*projectLine}
                                              : scanLineSettings(projectLine);
    // Line settings do not apply over TCP, so the announcement counts a single pass there.
    const std::size_t settingCount = endpoint.tcp() ? 1 : lines.size();
    if (json)
        out << jsonText({{"event", "scanning"},
                         {"where", endpoint.text()},
                         {"ids", ids->size()},
                         {"line_settings", settingCount},
                         {"timeout_ms", *timeoutMs}});
    else
        out << "scan of " << endpoint.text() << ": " << ids->size() << " IDs"
            << (endpoint.tcp() ? "" : " at " + std::to_string(settingCount) + " line settings")
            << ", time-out " << *timeoutMs << " ms; nothing is written\n"
            << std::flush;

    // The handlers are installed before the worker starts, so a Ctrl+C during the scan sets the
    // flag instead of ending the process. The destructor restores the previous handlers when scan
    // returns.
    const StopSignals signals;
    ScanRun run;
    std::atomic<bool> finished{false};
    // Everything is captured by reference. The worker assigns run and prints through its
    // callbacks. The calling thread prints nothing until join, so no lock guards out.
    std::jthread worker([&](std::stop_token stop) {
        run = runScan(endpoint, lines, *ids, std::chrono::milliseconds(*timeoutMs), stop,
                      {.onLine =
                           [&](const SerialLine& line) {
                               if (!json)
                                   out << "trying " << serialLineText(line, cliTexts()) << '\n'
                                       << std::flush;
                           },
                       .onFound =
                           [&](const ScanFind& find) {
                               const std::optional<std::string> rules = namedText(find.slave);
                               if (json) {
                                   Json found = {{"event", "found"},
                                                 {"slave", find.slave},
                                                 {"line", lineJson(find.line)},
                                                 {"answered", find.answered},
                                                 {"round_trip_us", find.roundTripUs}};
                                   if (expect)
                                       found["rules"] = rules ? Json(*rules) : Json(nullptr);
                                   out << jsonText(found) << std::flush;
                               } else {
                                   out << "slave " << find.slave << ": " << find.answered << " in "
                                       << millisecondsText(static_cast<double>(find.roundTripUs));
                                   if (expect)
                                       out << " \u2014 "
                                           << rules.value_or(cliTexts()[Msg::ScanNamedByNoRule]);
                                   out << '\n' << std::flush;
                               }
                           },
                       .onProgress = {}});
        // Set only after run is assigned, so the polling loop ends only once the scan's result is
        // in place.
        finished = true;
    });
    // Polls until runScan returns. A stop request only asks the scan to end early, so the loop
    // keeps waiting for finished. Once a stop has been requested, further request_stop calls do
    // nothing.
    while (!finished) {
        if (StopSignals::received())
            worker.request_stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // A port failure exits with 2 even if some slaves were already found. The failing line
    // settings are added in brackets when run records them.
    if (run.failure.kind != PortFailure::None) {
        err << "telvan-cli: " << portFailureText(run.failure, endpoint, cliTexts())
            << (run.failedLine ? " (" + serialLineText(*run.failedLine, cliTexts()) + ")"
                               : std::string())
            << '\n';
        return 2;
    }
    if (!expect) {
        if (json)
            out << jsonText(
                {{"event", "done"}, {"found", run.found.size()}, {"stopped", run.stopped}});
        else
            out << (run.stopped ? "stopped: " : "") << run.found.size()
                << (run.found.size() == 1 ? " slave answered\n" : " slaves answered\n");
        // Without --expect the exit code is 1 only when no slave answered, whether or not the scan
        // was stopped.
        return run.found.empty() ? 1 : 0;
    }
    // Compares the finds with the configuration for the IDs that were asked. Its lists (answered,
    // silent, not asked, unexpected, other line) are printed below in either format.
    const ScanExpectation expectation = expectScan(configuration, *ids, run.found);
    if (json) {
        const auto slavesJson = [](const std::vector<ExpectedSlave>& slaves) {
            Json list = Json::array();
            for (const ExpectedSlave& slave : slaves)
                list.push_back(
                    {{"slave", slave.slave}, {"rules", rulesText(slave.rules, cliTexts())}});
            return list;
        };
        // Each entry puts the line a slave answered on beside the configuration's own line, so a
        // slave found only at other settings shows both.
        Json otherLine = Json::array();
        for (const OtherLine& other : expectation.otherLine)
            otherLine.push_back({{"slave", other.slave},
                                 {"line", lineJson(other.found)},
                                 {"configured", lineJson(configuration.settings.line())}});
        out << jsonText({{"event", "done"},
                         {"found", run.found.size()},
                         {"stopped", run.stopped},
                         {"expected",
                          {{"answered", slavesJson(expectation.answered)},
                           {"silent", slavesJson(expectation.silent)},
                           {"not_asked", slavesJson(expectation.notAsked)},
                           {"unexpected", expectation.unexpected},
                           {"other_line", otherLine}}}});
    } else {
        out << (run.stopped ? "stopped: " : "") << run.found.size()
            << (run.found.size() == 1 ? " slave answered\n" : " slaves answered\n");
        // The text form prints the same count line as without --expect, followed by the lines
        // expectationLines builds from the comparison.
        for (const std::string& line :
             expectationLines(expectation, configuration.settings.line(), cliTexts()))
            out << line << '\n';
    }
    // A slave the rules name that did not answer is the finding.
    return expectation.silent.empty() ? 0 : 1;
}

} // namespace telvan::cli
