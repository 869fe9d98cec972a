/*
 * Gathers every problem of a project into one list. checkConfiguration starts from the load
 * problems and adds the communication, DMX and access-table checks, tagging each with its file. It
 * then adds the build fault if no check names it already, and the differences from the device.
 * accessEditorProblems joins the access checks with the overlap, conversion and timing findings in
 * table and row order. problemCode and severityName turn messages and severities into fixed
 * lowercase names.
 */
#include "analysis/ProjectCheck.h"

#include "analysis/DataArea.h"
#include "base/Paths.h"
#include "files/ModbusAccessNames.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace telvan {

namespace {

// Takes the list by value and moves each problem. The file is set only where the problem has none,
// so a problem that names its own file keeps it.
void append(std::vector<Problem>& to, std::vector<Problem> from, const std::string& file = {})
{
    for (Problem& problem : from) {
        if (!file.empty() && problem.file.empty())
            problem.file = file;
        to.push_back(std::move(problem));
    }
}

} // namespace

std::vector<Problem> accessEditorProblems(const AccessTables& tables, const BusTiming& timing)
{
    std::vector<Problem> problems = accessTableProblems(tables, false);
    append(problems, overlapProblems(tables.read, AccessTableKind::Read));
    append(problems, overlapProblems(tables.write, AccessTableKind::Write));
    append(problems, conversionProblems(tables.read, AccessTableKind::Read));
    append(problems, conversionProblems(tables.write, AccessTableKind::Write));
    // The timing comes from the caller, so the warnings match the figures shown beside them.
    append(problems, timingProblems(timing));
    // In table and row order; within a row, checks, then overlaps, then timing. The places are
    // worked out once: a full table has hundreds of problems.
    std::vector<std::pair<int, int>> places;
    places.reserve(problems.size());
    // The Read table ranks 0, Write 1 and any other section 2. A problem with no row is ranked as
    // row kAccessGridRows, after the table's numbered rows.
    for (const Problem& problem : problems)
        places.emplace_back(problem.section == access::kReadSection    ? 0
                            : problem.section == access::kWriteSection ? 1
                                                                       : 2,
                            problem.row == 0 ? kAccessGridRows : problem.row);
    // The indices are sorted instead of the problems, and each problem is then moved once into its
    // place.
    std::vector<std::size_t> order(problems.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps the order of appending among problems on the same row.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    std::vector<Problem> sorted;
    sorted.reserve(problems.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(problems[index]));
    return sorted;
}

bool ProjectCheck::hasErrors() const
{
    // Warnings and information do not count as errors.
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& problem) { return problem.severity == Severity::Error; });
}

ProjectCheck checkProject(const std::filesystem::path& projectDir, double turnaroundMs)
{
    return checkConfiguration(loadConfiguration(projectDir), turnaroundMs);
}

ProjectCheck checkConfiguration(const LoadedConfiguration& loaded, double turnaroundMs)
{
    const Configuration& configuration = loaded.configuration;
    ProjectCheck check;
    std::vector<Problem>& problems = check.problems;
    // Load problems come first and keep their own file tags.
    problems = loaded.problems;
    append(problems, commParameterProblems(configuration.parameters, false), kParGenFileName);
    append(problems, dmxRowProblems(configuration.dmx, false), kDmxDefaultsFileName);
    // Computed once and kept in the result, so the timing warnings and the caller's figures agree.
    check.timing = estimateBusTiming(configuration, turnaroundMs);
    append(problems, accessEditorProblems(configuration.tables, check.timing),
           kModbusAccessFileName);
    // One cell is one problem: what stops the build in a cell that a check above names already
    // (an out-of-range number that is no 32-bit integer either) is left out.
    const auto namedAlready = [&](const Problem& found) {
        return std::any_of(problems.begin(), problems.end(), [&](const Problem& problem) {
            return problem.row == found.row && problem.section == found.section &&
                   (problem.message == found.message ||
                    (!found.attribute.empty() && problem.attribute == found.attribute &&
                     problem.severity == Severity::Error));
        });
    };
    // A fault that stops the build and that no check above names (more enabled rules than the
    // device holds, an attribute the editor fills in but the file lacks).
    if (const std::optional<Problem>& stop = configuration.buildProblem;
        stop && !namedAlready(*stop))
        problems.push_back(*stop);
    // The differences from the device come last and get no file tag.
    append(problems, configuration.differences);
    return check;
}

// Several messages share a code, such as both overlap kinds; any message not listed gives "other".
std::string_view problemCode(Msg message)
{
    switch (message) {
    case Msg::FileCannotBeRead:
        return "unreadable";
    case Msg::NotSentToDevice:
        return "not_sent_to_device";
    case Msg::ConversionUnknown:
        return "conversion_unknown";
    case Msg::DeviceValueDiffers:
    case Msg::DmxDirectionDiffers:
        return "device_value_differs";
    case Msg::FileNotWellFormed:
        return "not_well_formed";
    case Msg::BuildNoSection:
        return "no_section";
    case Msg::BuildAttributeMissing:
        return "attribute_missing";
    case Msg::AccessTooManyRows:
        return "too_many_rows";
    case Msg::ParGenChannelsRange:
        return "channel_count";
    case Msg::ParGenTwoStopBitsNeedNoParity:
        return "stop_bits_parity";
    case Msg::ParGenTimeoutRange:
        return "timeout";
    case Msg::ParGenCyclicDelayRange:
        return "cyclic_delay";
    case Msg::ParGenAddressOctet:
        return "ip_address";
    case Msg::ParGenMaskOctet:
    case Msg::ParGenMaskNotContiguous:
        return "subnet_mask";
    case Msg::ParGenGatewayOctet:
    case Msg::ParGenGatewayOutsideSubnet:
        return "gateway";
    case Msg::DmxDefaultValueRange:
        return "default_value";
    case Msg::AccessReadSlaveId:
    case Msg::AccessWriteSlaveId:
        return "slave_id";
    case Msg::AccessReadType:
    case Msg::AccessWriteType:
        return "type";
    case Msg::AccessReadAddress:
    case Msg::AccessWriteAddress:
        return "address";
    case Msg::AccessReadNPoint:
    case Msg::AccessWriteNPoint:
        return "npoint";
    case Msg::AccessReadPollTime:
    case Msg::AccessWritePollTime:
        return "poll_time";
    case Msg::AccessReadMaxError:
    case Msg::AccessWriteMaxError:
        return "max_error";
    case Msg::AccessReadPosition:
    case Msg::AccessWritePosition:
        return "position";
    case Msg::AccessReadStartBit:
    case Msg::AccessWriteStartBit:
        return "start_bit";
    case Msg::AccessReadTooManyBytes:
    case Msg::AccessWriteTooManyBytes:
        return "too_many_bytes";
    case Msg::OverlapFills:
    case Msg::OverlapTakes:
        return "overlap";
    case Msg::PollTimeShorterThanPass:
        return "poll_faster_than_pass";
    case Msg::BusOverloaded:
        return "bus_overloaded";
    default:
        return "other";
    }
}

std::string_view severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Information:
        return "info";
    }
    // Reached only by a value outside the three enumerators, which is reported as an error.
    return "error";
}

} // namespace telvan
