/*
 * Turns probe outcomes, port failures, line settings and pass counts into text from the language
 * strings, and sets a pass beside the bus-timing model. Several texts find their message by an
 * offset from a first id with nthAfter, so they rely on the order of those messages. probeEstimate
 * runs the timing model in the probed table's direction and sums its per-rule figures over the
 * rules the pass reached.
 */
#include "bus/ProbeReport.h"

#include "lang/MessageId.h"

#include <cstdio>
#include <map>

namespace telvan {

namespace {

std::string hex16(std::uint16_t value)
{
    // Eight bytes fit "0x", four hexadecimal digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

} // namespace

const char* outcomeStatusCode(ProbeStatus status)
{
    switch (status) {
    case ProbeStatus::Answered:
        return "answered";
    case ProbeStatus::TimedOut:
        return "timeout";
    case ProbeStatus::Exception:
        return "exception";
    case ProbeStatus::BadReply:
        return "bad_reply";
    case ProbeStatus::PortError:
        return "port_error";
    case ProbeStatus::NotSent:
        return "not_sent";
    case ProbeStatus::NotRun:
        return "not_run";
    case ProbeStatus::RuleInvalid:
        return "invalid";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string exceptionName(int code, const LangStrings& strings)
{
    // Exception code n is the (n-1)th message after ProbeExceptionFirst, so code 2 takes offset 1;
    // any code below 1 or above 11 takes the text of code 9.
    if (code < 1 || code > 11)
        code = 9; // not a standard code: "Unknown exception"
    return strings[nthAfter(Msg::ProbeExceptionFirst, code - 1)];
}

std::string outcomeStatusText(const RuleOutcome& outcome, const LangStrings& strings)
{
    // The offset is the enum's value, so the status messages must follow the order of ProbeStatus:
    // TimedOut, value 1, is the first message after ProbeStatusAnswered.
    std::string text =
        strings[nthAfter(Msg::ProbeStatusAnswered, static_cast<int>(outcome.status))];
    // At most one addition: the exception's code and name, otherwise the fault, otherwise the
    // detail.
    if (outcome.status == ProbeStatus::Exception)
        text += " " + std::to_string(outcome.exception) + ": " +
                exceptionName(outcome.exception, strings);
    else if (outcome.fault)
        text += ": " + describe(*outcome.fault, strings);
    else if (!outcome.detail.empty())
        text += ": " + outcome.detail;
    return text;
}

std::optional<RegisterDecoding> readingDecoded(const ProbeRule& rule, const RuleOutcome& outcome)
{
    // Only an answered register read with values is decoded, with the rule's Swap and SwapWord.
    if (rule.write() || rule.bits() || outcome.status != ProbeStatus::Answered ||
        outcome.values.empty())
        return std::nullopt;
    return decodeRegisters(outcome.values, rule.swap, rule.swapWord);
}

std::string outcomeValuesText(const ProbeRule& rule, const RuleOutcome& outcome)
{
    std::string text;
    for (const std::uint16_t value : outcome.values) {
        if (!text.empty())
            text += rule.bits() ? " " : "; ";
        if (rule.bits()) {
            text += value ? "1" : "0";
            continue;
        }
        text += std::to_string(value);
        // The signed reading is added only where it differs: 65534 adds " (-2)".
        if (value > 0x7FFF)
            text += " (" + std::to_string(static_cast<std::int16_t>(value)) + ")";
        text += " " + hex16(value);
    }
    return text;
}

std::string portFailureText(const PortOpenFailure& failure, const ProbeEndpoint& endpoint,
                            const LangStrings& strings)
{
    const std::string port = endpoint.text();
    // The detail is appended in parentheses only when there is one.
    const auto withDetail = [&](Msg message) {
        return strings[message] + port +
               (failure.detail.empty() ? "" : " (" + failure.detail + ")");
    };
    switch (failure.kind) {
    case PortFailure::Missing:
        return strings[Msg::ProbePortMissing] + port;
    case PortFailure::Busy:
        return withDetail(Msg::ProbePortBusy);
    case PortFailure::PermissionDenied:
        // Permission denied names the port and adds the dialout hint but no detail.
        return strings[Msg::ProbePortPermission] + port + ". " + strings[Msg::ProbeDialoutHint];
    case PortFailure::NotSerial:
        return withDetail(Msg::ProbePortNotSerial);
    case PortFailure::HostNotFound:
        return withDetail(Msg::ProbeHostNotFound);
    case PortFailure::TimedOut:
        return strings[Msg::ProbeConnectTimedOut] + port;
    // None and Other fall through to the general "not opened" text with its detail.
    case PortFailure::None:
    case PortFailure::Other:
        break;
    }
    return withDetail(Msg::ProbePortNotOpened);
}

std::string serialLineText(const SerialLine& line, const LangStrings& strings)
{
    // A parity index past the known items is shown as its number.
    const std::string parity =
        line.parity < kParityItems.size() ? kParityItems[line.parity] : std::to_string(line.parity);
    return withValues(strings[Msg::SerialLineSettings],
                      {std::to_string(line.baudRate), parity,
                       strings[line.stopBits == 2 ? Msg::TwoStopBits : Msg::OneStopBit]});
}

std::string lineSettingsText(const CommParameters& parameters, const LangStrings& strings)
{
    // The time-out shown is the one the probe uses, 1000 ms when the configured one is out of
    // range.
    return withValues(strings[Msg::LineSettingsTimeOut],
                      {serialLineText(serialLineOf(parameters), strings),
                       std::to_string(probeTimeout(parameters).count())});
}

std::string writeQuestionText(const WritePlan& plan, const LangStrings& strings)
{
    std::string slaves;
    for (const int slave : plan.slaves)
        slaves += (slaves.empty() ? "" : ", ") + std::to_string(slave);
    return strings[Msg::ProbeWriteCount] + std::to_string(plan.requests) +
           strings[Msg::ProbeWriteSlaves] + slaves + strings[Msg::ProbeWriteQuestion];
}

std::string passCountsText(const ProbePass& pass, const LangStrings& strings)
{
    // The four labels are ProbeAnswered and the three messages after it, in that order.
    return strings[Msg::ProbeAnswered] + std::to_string(pass.answered) +
           strings[nthAfter(Msg::ProbeAnswered, 1)] + std::to_string(pass.timedOut) +
           strings[nthAfter(Msg::ProbeAnswered, 2)] + std::to_string(pass.failed) +
           strings[nthAfter(Msg::ProbeAnswered, 3)] + std::to_string(pass.notSent);
}

ProbeEstimate probeEstimate(const CommParameters& parameters, const AccessTables& tables,
                            AccessTableKind kind, const std::vector<ProbeRule>& rules,
                            const ProbePass& pass, double turnaroundMs)
{
    CommParameters asProbed = parameters;
    // The model is run in the direction of the table probed: 1 for the read table, 0 for the write
    // table.
    asProbed.dmxDirection = kind == AccessTableKind::Read ? 1 : 0;
    const BusTiming timing = estimateBusTiming(asProbed, tables, turnaroundMs);
    std::map<int, const RuleTiming*> byRow;
    for (const RuleTiming& rule : timing.rules)
        byRow[rule.row] = &rule;
    ProbeEstimate estimate;
    // Walks the rules only as far as both the rules and the outcomes reach.
    for (std::size_t index = 0; index < rules.size() && index < pass.outcomes.size(); ++index) {
        const ProbeStatus status = pass.outcomes[index].status;
        // An exception reply still came back, so the rule is timed as answered.
        const bool answered = status == ProbeStatus::Answered || status == ProbeStatus::Exception;
        const auto found = byRow.find(rules[index].row);
        // Rules that were neither answered nor timed out are skipped, and so is any rule whose row
        // the model does not time.
        if ((!answered && status != ProbeStatus::TimedOut) || found == byRow.end())
            continue;
        const double ruleUs = answered ? found->second->answeredUs : found->second->unansweredUs;
        estimate.passUs += ruleUs;
        // Each counted rule loses one cyclic delay: two answered rules of 50000 us with a 20000 us
        // cyclic delay give 100000 us, and 60000 us without the delay.
        estimate.withoutDelayUs += ruleUs - timing.cyclicUs;
    }
    return estimate;
}

std::string probeTimingText(double measuredUs, const ProbeEstimate& estimate, bool tcp,
                            const LangStrings& strings)
{
    const auto ms = [](double us) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f ms", us / 1000.0);
        return std::string(text);
    };
    std::string text = strings[Msg::ProbePassMeasured] + ms(measuredUs) +
                       strings[Msg::ProbePassEstimated] + ms(estimate.passUs);
    // The figure without the delay is shown only when the two sums differ.
    if (estimate.withoutDelayUs != estimate.passUs)
        text += withValues(strings[Msg::ProbeWithoutDelay], {ms(estimate.withoutDelayUs)});
    if (tcp)
        text += strings[Msg::ProbeModelOnSerialLine];
    return text;
}

} // namespace telvan
