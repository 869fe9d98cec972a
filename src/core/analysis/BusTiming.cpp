/*
 * Estimates how long the converter's Modbus master spends on the serial line. frameSizes gives
 * each rule's request and reply lengths, and estimateBusTiming turns these and the line settings
 * into per-rule times, per-pass totals and a bus load. timingProblems turns those figures into
 * warnings. The editors' overload first builds a Configuration, so both callers share one
 * calculation.
 */
#include "analysis/BusTiming.h"

#include "base/Text.h"
#include "files/ModbusAccessNames.h"
#include "model/RuleRecord.h"

#include <cmath>

namespace telvan {

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;
// Above 19200 baud the silent interval is fixed (Modbus over serial line V1.02, 2.5.1.1).
constexpr std::uint32_t kFixedSilenceAboveBaud = 19200;
constexpr double kFixedSilenceUs = 1750;

struct Frames
{
    int request = 0;
    int response = 0;
};

// Packed bits in whole bytes, rounded up: 10 coils take 2 bytes.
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
        // A read request is address, function, start, count and CRC, 1+1+2+2+2 = 8 bytes. The
        // reply is address, function, byte count and CRC (5) plus its data.
        return {8, 5 + bitBytes(points)};
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
        return {8, 5 + 2 * points};
    case modbus::kWriteSingleCoil:
    case modbus::kWriteSingleRegister:
        return {8, 8};
    case modbus::kWriteMultipleRegisters:
        // Address, function, start, count, byte count and CRC make 9, plus 2 bytes per register.
        return {9 + 2 * points, 8};
    case modbus::kWriteMultipleCoils:
        return {9 + bitBytes(points), 8};
    default:
        // A function the device does not know: its request, and an exception for an answer.
        return {8, 5};
    }
}

} // namespace

BusTiming estimateBusTiming(const Configuration& configuration, double turnaroundMs)
{
    BusTiming timing;
    timing.turnaroundUs = turnaroundMs * 1000.0;
    const SerialLine line = configuration.settings.line();
    // Only the turnaround is filled in when the images cannot be built or the baud rate is zero;
    // the zero check also keeps the division below defined.
    if (!configuration.built() || line.baudRate == 0)
        return timing;
    const int parityBits = line.parity != 0 ? 1 : 0;
    const double timeoutUs = 1000.0 * line.timeoutMs;
    const double cyclicUs = 1000.0 * line.cyclicDelayMs;
    timing.cyclicUs = cyclicUs;
    // A character is a start bit, 8 data bits, an optional parity bit and the stop bits. At 9600
    // baud with no parity and one stop bit, 10 bits take about 1041.7 µs.
    timing.characterUs =
        (1 + 8 + parityBits + line.stopBits) * kMicrosecondsPerSecond / line.baudRate;
    // At 9600 baud this is 3.5 × 1041.7 ≈ 3646 µs; above 19200 it is the fixed 1750 µs.
    timing.silentUs =
        line.baudRate <= kFixedSilenceAboveBaud ? 3.5 * timing.characterUs : kFixedSilenceUs;

    double loadUsPerUs = 0;
    for (const SentRule& sent : configuration.sent) {
        const RuleRecord& record = sent.record;
        const Frames frames = frameSizes(record.FunctionCode, record.NPoint);
        RuleTiming rule{.table = sent.table,
                        .row = sent.row,
                        .function = record.FunctionCode,
                        .requestBytes = frames.request,
                        .responseBytes = frames.response,
                        .pollTimeMs = record.PollTime,
                        .periodic = !sent.write() || record.PollTime > 0};
        // Both frames, a silence after each, the slave's turnaround and the cyclic delay. Reading
        // 10 holding registers at 9600 8N1 gives (8 + 25) × 1041.7 + 2 × 3645.8 + 5000 ≈ 46667 µs
        // before the cyclic delay.
        rule.answeredUs = (frames.request + frames.response) * timing.characterUs +
                          2 * timing.silentUs + timing.turnaroundUs + cyclicUs;
        // With no answer, the master sends the request, keeps one silence, then waits out the
        // whole timeout.
        rule.unansweredUs =
            frames.request * timing.characterUs + timing.silentUs + timeoutUs + cyclicUs;
        // Only periodic rules add to the pass and the load; rules sent on change still appear in
        // rules.
        if (rule.periodic) {
            timing.passAnsweredUs += rule.answeredUs;
            timing.passUnansweredUs += rule.unansweredUs;
            // Each rule adds the share of its poll period its exchange takes: 46.7 ms every 100 ms
            // adds 0.467. A poll time of zero adds nothing.
            if (rule.pollTimeMs > 0)
                loadUsPerUs += rule.answeredUs / (1000.0 * rule.pollTimeMs);
        }
        timing.rules.push_back(rule);
    }
    timing.busLoad = loadUsPerUs;
    return timing;
}

BusTiming estimateBusTiming(const CommParameters& parameters, const AccessTables& tables,
                            double turnaroundMs)
{
    return estimateBusTiming(configurationOf(parameters, tables, {}), turnaroundMs);
}

std::string millisecondsText(double microseconds)
{
    // Rounded to the nearest millisecond: 46667 µs gives "47 ms".
    return std::to_string(std::llround(microseconds / 1000.0)) + " ms";
}

std::vector<Problem> timingProblems(const BusTiming& timing)
{
    std::vector<Problem> problems;
    // A periodic rule whose poll time is shorter than one answered pass of every periodic rule
    // gets a warning, and the pass time is shown as its value.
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
    // A load above 1 needs at least one rule, so front() always has one; the warning is placed on
    // that rule's table.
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
