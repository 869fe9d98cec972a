#include "AnalysisCommands.h"

#include "ProjectFolderArgument.h"
#include "analysis/ProjectCheck.h"
#include "base/Text.h"
#include "image/ImageInspector.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace telvan::cli {

namespace {

using Json = nlohmann::ordered_json;

// Removes `flag` from the arguments; true when it was there.
bool takeFlag(std::vector<std::string>& arguments, const std::string& flag)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end())
        return false;
    arguments.erase(found);
    return true;
}

const LangStrings& englishTexts()
{
    static const LangStrings strings = [] {
        LangStrings loaded;
        LoadDefaultTexts(loaded);
        return loaded;
    }();
    return strings;
}

std::string dump(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

long long whole(double microseconds)
{
    return std::llround(microseconds);
}

} // namespace

int check(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    if (arguments.size() != 1) {
        err << "usage: telvan-cli check PROJECT_DIR [--json]\n";
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const ProjectCheck result = checkProject(pathFromUtf8(arguments[0]));
    if (json) {
        Json problems = Json::array();
        for (const Problem& problem : result.problems) {
            Json item = {{"severity", severityName(problem.severity)},
                         {"file", problem.file},
                         {"section", problem.section},
                         {"row", problem.row},
                         {"attribute", problem.attribute},
                         {"code", problemCode(problem.message)},
                         {"message", describe(problem, englishTexts())}};
            if (problem.otherRow > 0)
                item["other_row"] = problem.otherRow;
            problems.push_back(std::move(item));
        }
        out << dump(Json{{"problems", std::move(problems)}});
    } else {
        for (const Problem& problem : result.problems)
            out << severityName(problem.severity) << ": " << describe(problem, englishTexts())
                << '\n';
    }
    return result.hasErrors() ? 1 : 0;
}

int timing(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    constexpr const char* kTimingUsage =
        "usage: telvan-cli timing PROJECT_DIR [--turnaround MS] [--json]\n";
    const bool json = takeFlag(arguments, "--json");
    double turnaroundMs = kDefaultTurnaroundMs;
    if (const auto flag = std::find(arguments.begin(), arguments.end(), "--turnaround");
        flag != arguments.end()) {
        const std::optional<std::int32_t> value =
            flag + 1 != arguments.end() ? parseInteger(*(flag + 1)) : std::nullopt;
        if (!value || *value < 0) {
            err << "telvan-cli: --turnaround takes a whole number of milliseconds\n"
                << kTimingUsage;
            return 2;
        }
        turnaroundMs = *value;
        arguments.erase(flag, flag + 2);
    }
    if (arguments.size() != 1) {
        err << kTimingUsage;
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const BusTiming timing = checkProject(pathFromUtf8(arguments[0]), turnaroundMs).timing;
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
        out << dump(Json{{"character_us", timing.characterUs},
                         {"silent_us", timing.silentUs},
                         {"turnaround_us", whole(timing.turnaroundUs)},
                         {"rules", std::move(rules)},
                         {"pass_answered_us", whole(timing.passAnsweredUs)},
                         {"pass_unanswered_us", whole(timing.passUnansweredUs)},
                         {"bus_load", timing.busLoad}});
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
