/*
 * Handles the check and timing commands. Each takes its arguments and its output and error streams
 * and returns 0 on success, 1 when check finds errors and 2 on bad usage or an unreadable project
 * file. Both run the same project check: check lists every problem, and timing passes a turnaround
 * and prints the bus timing the check worked out. Both commands print either JSON or one line per
 * item.
 */
#include "AnalysisCommands.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "analysis/ProjectCheck.h"
#include "base/Text.h"
#include "bus/ModbusProbe.h"
#include "files/ProjectFiles.h"
#include "image/ImageInspector.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <cmath>

namespace telvan::cli {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest whole microsecond, halves away from zero, so 1234.5 becomes 1235.
long long whole(double microseconds)
{
    return std::llround(microseconds);
}

} // namespace

int check(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    // The flag is taken out first, so the project folder must be the only argument left.
    const bool json = takeFlag(arguments, "--json");
    if (arguments.size() != 1) {
        err << usageLine("check");
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const ProjectCheck result = checkProject(pathFromUtf8(arguments[0]));
    // Worked out before printing, so the problems are still shown when a file could not be read
    // and the exit code is 2.
    const bool unreadable =
        std::any_of(result.problems.begin(), result.problems.end(),
                    [](const Problem& problem) { return isFileLoadProblem(problem); });
    if (json) {
        Json problems = Json::array();
        for (const Problem& problem : result.problems) {
            Json item = {{"severity", severityName(problem.severity)},
                         {"file", problem.file},
                         {"section", problem.section},
                         {"row", problem.row},
                         {"attribute", problem.attribute},
                         {"code", problemCode(problem.message)},
                         {"message", describe(problem, cliTexts())}};
            // Added only when the problem names a second row, such as a clashing rule.
            if (problem.otherRow > 0)
                item["other_row"] = problem.otherRow;
            problems.push_back(std::move(item));
        }
        out << jsonText(Json{{"problems", std::move(problems)}});
    } else {
        for (const Problem& problem : result.problems)
            out << severityName(problem.severity) << ": "
                << escapeControlCharacters(describe(problem, cliTexts())) << '\n';
        if (result.problems.empty())
            out << "no problems\n";
    }
    // A load failure outranks rule errors: the exit code is 2, not 1.
    if (unreadable)
        return 2;
    return result.hasErrors() ? 1 : 0;
}

int timing(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const std::string kTimingUsage = usageLine("timing");
    const bool json = takeFlag(arguments, "--json");
    // Used when --turnaround is not given; the option is taken before the argument count is
    // checked.
    double turnaroundMs = kDefaultTurnaroundMs;
    if (const std::optional<std::string> given = takeOption(arguments, "--turnaround")) {
        const std::optional<std::int32_t> value = parseInteger(*given);
        // Texts parseInteger refuses and negative values stop with usage.
        if (!value || *value < 0) {
            sayFailure(err, Msg::CliTurnaroundTakes);
            err << kTimingUsage;
            return 2;
        }
        turnaroundMs = *value;
    }
    if (arguments.size() != 1) {
        err << kTimingUsage;
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const ProjectFiles files = projectFilesIn(pathFromUtf8(arguments[0]));
    const ParGenRead parGen = readParGen(files.parGen);
    // The reply timeout comes from the project's serial parameters, and the turnaround may not
    // exceed it.
    const std::chrono::milliseconds timeout = probeTimeout(commParametersFrom(parGen.content));
    if (turnaroundMs > static_cast<double>(timeout.count())) {
        // The stream prints a whole double as given, so 500 appears as "500" beside the timeout,
        // for example "300".
        std::ostringstream given;
        given << turnaroundMs;
        sayFailure(err, Msg::CliTurnaroundTooLong, {given.str(), std::to_string(timeout.count())});
        return 2;
    }
    std::error_code missingError;
    // symlink_status also counts a link whose target is gone, and the error code stops a failed
    // look from throwing.
    if (!fs::exists(fs::symlink_status(files.modbusAccess, missingError))) {
        sayFailure(err, Msg::CliNoRulesToTime, {kModbusAccessFileName});
        return 2;
    }
    const ProjectCheck checked = checkProject(pathFromUtf8(arguments[0]), turnaroundMs);
    // Only a file that could not be loaded stops timing; rule errors still let the timing print.
    for (const Problem& problem : checked.problems)
        if (isFileLoadProblem(problem)) {
            err << "telvan-cli: " << describe(problem, cliTexts()) << '\n';
            return 2;
        }
    const BusTiming& timing = checked.timing;
    if (json) {
        Json rules = Json::array();
        for (const RuleTiming& rule : timing.rules)
            rules.push_back(
                {{"section", rule.table == AccessTableKind::Read ? "Modbus_Read" : "Modbus_Write"},
                 {"row", rule.row},
                 {"function", rule.function},
                 {"request_bytes", rule.requestBytes},
                 {"response_bytes", rule.responseBytes},
                 {"answered_us", whole(rule.answeredUs)},
                 {"unanswered_us", whole(rule.unansweredUs)},
                 {"poll_time_ms", rule.pollTimeMs},
                 {"periodic", rule.periodic}});
        out << jsonText(Json{{"character_us", timing.characterUs},
                             {"silent_us", timing.silentUs},
                             {"turnaround_us", whole(timing.turnaroundUs)},
                             {"rules", std::move(rules)},
                             {"pass_answered_us", whole(timing.passAnsweredUs)},
                             {"pass_unanswered_us", whole(timing.passUnansweredUs)},
                             {"bus_load", timing.busLoad}});
        // The text lines below are written only when JSON was not asked for.
        return 0;
    }
    for (const RuleTiming& rule : timing.rules)
        out << (rule.table == AccessTableKind::Read ? "Modbus_Read" : "Modbus_Write") << " row "
            << rule.row << ": " << functionName(rule.function) << ", " << rule.requestBytes << " + "
            << rule.responseBytes << " bytes, answered " << whole(rule.answeredUs)
            << " us, unanswered " << whole(rule.unansweredUs) << " us, poll " << rule.pollTimeMs
            << " ms" << (rule.periodic ? "" : " (on change or command only)") << '\n';
    out << "one pass: " << whole(timing.passAnsweredUs) << " us answered, "
        << whole(timing.passUnansweredUs) << " us if no slave answers; bus load "
        << std::llround(timing.busLoad * 100) << " %\n";
    return 0;
}

} // namespace telvan::cli
