#include "analysis/BusTiming.h"

#include "base/Text.h"
#include "editors/ModbusAccessNames.h"
#include "image/RuleCompiler.h"
#include "image/RuleRecord.h"

#include <cmath>

namespace telvan {

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;
// Above 19200 baud the silent interval is fixed (Modbus over serial line V1.02, 2.5.1.1).
constexpr std::uint32_t kFixedSilenceAboveBaud = 19200;
constexpr double kFixedSilenceUs = 1750;

// The editor's value where the text is a valid one, else the editor's default.
int validOr(const std::string& text, int low, int high, int fallback)
{
    const std::optional<std::int32_t> value = parseInteger(text);
    return value && *value >= low && *value <= high ? *value : fallback;
}

struct Frames
{
    int request = 0;
    int response = 0;
};

int bitBytes(int points)
{
    return (points + 7) / 8;
}

// Frame sizes in bytes, address and CRC included (Modbus Application Protocol V1.1b3, 6).
Frames frameSizes(std::uint8_t function, int points)
{
    switch (function) {
    case modbus::kReadCoils:
    case modbus::kReadDiscreteInputs:
        return {8, 5 + bitBytes(points)};
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
        return {8, 5 + 2 * points};
    case modbus::kWriteSingleCoil:
    case modbus::kWriteSingleRegister:
        return {8, 8};
    case modbus::kWriteMultipleRegisters:
        return {9 + 2 * points, 8};
    case modbus::kWriteMultipleCoils:
        return {9 + bitBytes(points), 8};
    default:
        return {};
    }
}

} // namespace

BusTiming estimateBusTiming(const CommParameters& parameters, const AccessTables& tables,
                            double turnaroundMs)
{
    const CommParameters defaults;
    const std::uint32_t baud = kBaudRates[static_cast<std::size_t>(
        parameters.baudRate >= 0 && parameters.baudRate < static_cast<int>(kBaudRates.size())
            ? parameters.baudRate
            : defaults.baudRate)];
    const int parityBits = parameters.parity > 0 ? 1 : 0;
    const int stopBits = parameters.stopBits > 0 ? 2 : 1;
    const double timeoutUs =
        1000.0 * validOr(parameters.timeout, 0, 100000, parseIntegerOr(defaults.timeout, 0));
    const double cyclicUs =
        1000.0 * validOr(parameters.cyclicDelay, 0, 10000, parseIntegerOr(defaults.cyclicDelay, 0));

    BusTiming timing;
    timing.characterUs = (1 + 8 + parityBits + stopBits) * kMicrosecondsPerSecond / baud;
    timing.silentUs = baud <= kFixedSilenceAboveBaud ? 3.5 * timing.characterUs : kFixedSilenceUs;
    timing.turnaroundUs = turnaroundMs * 1000.0;

    // DMX output: the device reads the slaves (Read table); DMX input: it writes them.
    const bool write = parameters.dmxDirection != 1;
    const AccessTableKind kind = write ? AccessTableKind::Write : AccessTableKind::Read;
    const CellTable& table = tables.table(kind);
    const int enable = accessColumnOf(kind, access::kEnable);
    const int type = accessColumnOf(kind, access::kType);
    const int nPoint = accessColumnOf(kind, access::kNPoint);
    const int pollTime = accessColumnOf(kind, access::kPollTime);
    double loadUsPerUs = 0;
    const int rules = accessRuleCount(table, kind);
    for (int row = 1; row <= rules && timing.rules.size() < kRuleSlots; ++row) {
        if (table.at(enable, row) != "Y")
            continue;
        const std::optional<std::int32_t> points = parseInteger(table.at(nPoint, row));
        const std::optional<std::int32_t> poll = parseInteger(table.at(pollTime, row));
        if (!points || *points < 1 || !poll || *poll < 0)
            continue;
        const std::uint8_t function =
            deriveFunctionCode(write, table.at(type, row), static_cast<std::uint16_t>(*points));
        if (function == 0)
            continue;
        const Frames frames = frameSizes(function, *points);
        RuleTiming rule{.table = kind,
                        .row = row,
                        .function = function,
                        .requestBytes = frames.request,
                        .responseBytes = frames.response,
                        .pollTimeMs = static_cast<std::uint32_t>(*poll),
                        .periodic = !write || *poll > 0};
        rule.answeredUs = (frames.request + frames.response) * timing.characterUs +
                          2 * timing.silentUs + timing.turnaroundUs + cyclicUs;
        rule.unansweredUs =
            frames.request * timing.characterUs + timing.silentUs + timeoutUs + cyclicUs;
        if (rule.periodic) {
            timing.passAnsweredUs += rule.answeredUs;
            timing.passUnansweredUs += rule.unansweredUs;
            if (rule.pollTimeMs > 0)
                loadUsPerUs += rule.answeredUs / (1000.0 * rule.pollTimeMs);
        }
        timing.rules.push_back(rule);
    }
    timing.busLoad = loadUsPerUs;
    return timing;
}

std::string millisecondsText(double microseconds)
{
    return std::to_string(std::llround(microseconds / 1000.0)) + " ms";
}

std::vector<Problem> timingProblems(const BusTiming& timing)
{
    std::vector<Problem> problems;
    for (const RuleTiming& rule : timing.rules)
        if (rule.periodic && 1000.0 * rule.pollTimeMs < timing.passAnsweredUs)
            problems.push_back({.message = Msg::PollTimeShorterThanPass,
                                .severity = Severity::Warning,
                                .section = rule.table == AccessTableKind::Read
                                               ? access::kReadSection
                                               : access::kWriteSection,
                                .row = rule.row,
                                .attribute = access::kPollTime,
                                .value = millisecondsText(timing.passAnsweredUs)});
    if (timing.busLoad > 1.0)
        problems.push_back({.message = Msg::BusOverloaded,
                            .severity = Severity::Warning,
                            .section = timing.rules.front().table == AccessTableKind::Read
                                           ? access::kReadSection
                                           : access::kWriteSection,
                            .value = std::to_string(std::llround(timing.busLoad * 100)) + " %"});
    return problems;
}

} // namespace telvan
