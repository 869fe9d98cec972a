#pragma once
// A probe's results as the user reads them, and the timing model's figure for the same pass.
#include "analysis/BusTiming.h"
#include "bus/ModbusProbe.h"
#include "bus/RegisterDecoding.h"
#include "image/ImageInspector.h"
#include "lang/TextTable.h"

#include <string>

namespace telvan {

// "answered", "time-out", "exception 2: Illegal data address", "bad reply: Invalid CRC"...
std::string outcomeStatusText(const RuleOutcome& outcome, const LangStrings& strings);
// The short word of a status alone, for JSON: "answered", "timeout", "exception", "bad_reply",
// "port_error", "not_sent", "not_run", "invalid".
const char* outcomeStatusCode(ProbeStatus status);
std::string exceptionName(int code, const LangStrings& strings);

// Registers as unsigned decimal, signed decimal where it differs, and hexadecimal
// ("4660 0x1234; 65534 (-2) 0xFFFE"); bits as 0 and 1 ("1 0 1").
std::string outcomeValuesText(const ProbeRule& rule, const RuleOutcome& outcome);

// A register rule's answered reading in every interpretation; nothing for bits, writes and
// rules without an answer.
std::optional<RegisterDecoding> readingDecoded(const ProbeRule& rule, const RuleOutcome& outcome);

// Why a port could not be opened, naming it; with the dialout hint when permission was denied.
std::string portFailureText(const PortOpenFailure& failure, const ProbeEndpoint& endpoint,
                            const LangStrings& strings);

// "9600 baud, EVEN, 1 stop bit".
std::string serialLineText(const SerialLine& line, const LangStrings& strings);
// The same with the probe's time-out: "9600 baud, EVEN, 1 stop bit, time-out 1000 ms".
std::string lineSettingsText(const CommParameters& parameters, const LangStrings& strings);

// "Write requests to send: 3, to slaves 1, 4. The values held by these slaves will change. Send
// them?"
std::string writeQuestionText(const WritePlan& plan, const LangStrings& strings);

// "Answered: 3, timed out: 1, failed: 0, not sent: 0".
std::string passCountsText(const ProbePass& pass, const LangStrings& strings);

// What the one timing model of a pass (the editor's, `timing`'s, the bench run's) gives for the
// rules a pass reached: each answered rule its frames, silences, reply delay and the cyclic
// delay, each timed-out one its request, the time-out and the cyclic delay. The probe sends the
// next request at once, so the figure without the cyclic delays is given beside. The serial
// line is the configuration's whatever line the probe took (behind a gateway, or none at all).
struct ProbeEstimate
{
    double passUs = 0;
    double withoutDelayUs = 0;
};
ProbeEstimate probeEstimate(const CommParameters& parameters, const AccessTables& tables,
                            AccessTableKind kind, const std::vector<ProbeRule>& rules,
                            const ProbePass& pass, double turnaroundMs = kDefaultTurnaroundMs);

// "Pass: 12 ms measured; the timing model estimates 234 ms (114 ms without the cyclic delay,
// which the probe does not wait)", and over TCP that the model times the serial line.
std::string probeTimingText(double measuredUs, const ProbeEstimate& estimate, bool tcp,
                            const LangStrings& strings);

} // namespace telvan
