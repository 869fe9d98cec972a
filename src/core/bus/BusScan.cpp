/*
 * Builds the serial settings a scan tries, parses ID lists, and runs the scan. For each setting
 * one ModbusLink is opened, then every ID is asked Report Server ID. When that is answered with an
 * exception, a read of holding register 0 follows. Each reply that yields text becomes a ScanFind,
 * kept in the ScanRun and passed to onFound. Progress counts each ID asked across all settings. A
 * link that cannot be opened ends the scan at once with its failure.
 */
#include "bus/BusScan.h"

#include "base/Text.h"
#include "bus/ModbusFrames.h"
#include "files/DeviceLimits.h"
#include "lang/AddedTexts.h"
#include "model/RuleRecord.h"

#include <algorithm>
#include <set>

namespace telvan {

namespace {

// Baud rate, parity and stop bits alone decide sameness, so the project's setting is not tried
// twice.
bool sameLine(const SerialLine& a, const SerialLine& b)
{
    return a.baudRate == b.baudRate && a.parity == b.parity && a.stopBits == b.stopBits;
}

// The server's words, as far as they are printable text.
std::string printable(const std::vector<std::uint8_t>& data)
{
    // Bytes outside printable ASCII are dropped rather than replaced, and the ends are then
    // trimmed.
    std::string text;
    for (const std::uint8_t byte : data)
        if (byte >= 0x20 && byte < 0x7F)
            text += static_cast<char>(byte);
    return trim(text);
}

} // namespace

std::vector<SerialLine> scanLineSettings(const std::optional<SerialLine>& first)
{
    std::vector<SerialLine> lines;
    if (first)
        lines.push_back(*first);
    // Four baud rates by three parities give 12 settings; when `first` is one of them, for example
    // 19200 baud, parity 2, one stop bit, it leads and the list stays at 12.
    for (const std::uint32_t baud : {9600u, 19200u, 38400u, 115200u})
        for (const std::uint8_t parity : {std::uint8_t{2}, std::uint8_t{0}, std::uint8_t{1}}) {
            const SerialLine line{.baudRate = baud, .parity = parity, .stopBits = 1};
            if (std::none_of(lines.begin(), lines.end(),
                             [&](const SerialLine& known) { return sameLine(known, line); }))
                lines.push_back(line);
        }
    return lines;
}

std::optional<std::vector<int>> scanIdsOf(const std::string& text)
{
    return integerListOf(text, 1, kMaxSlaveId);
}

ScanRun runScan(const ProbeEndpoint& endpoint, const std::vector<SerialLine>& lines,
                const std::vector<int>& ids, std::chrono::milliseconds timeout,
                std::stop_token stop, const ScanCallbacks& callbacks)
{
    const LangStrings& said = callbacks.words ? *callbacks.words : builtInTexts();
    ScanRun run;
    // Over TCP the settings become a single unset entry, so the outer loop runs once and onLine is
    // never called.
    const std::vector<std::optional<SerialLine>> settings =
        endpoint.tcp() ? std::vector<std::optional<SerialLine>>{std::nullopt}
                       : std::vector<std::optional<SerialLine>>(lines.begin(), lines.end());
    // For example, 3 settings and 247 IDs make 741 questions, which is the total given to
    // onProgress.
    const std::size_t total = settings.size() * ids.size();
    std::size_t done = 0;
    for (const std::optional<SerialLine>& setting : settings) {
        if (stop.stop_requested()) {
            run.stopped = true;
            break;
        }
        if (setting && callbacks.onLine)
            callbacks.onLine(*setting);
        const std::unique_ptr<ModbusLink> link =
            ModbusLink::open(endpoint, setting.value_or(SerialLine{}), timeout, run.failure);
        if (!link) {
            // failedLine stays unset over TCP. The finds from settings already scanned are
            // returned alongside the failure.
            run.failedLine = setting;
            return run;
        }
        for (const int id : ids) {
            if (stop.stop_requested()) {
                run.stopped = true;
                break;
            }
            const auto unit = static_cast<std::uint8_t>(id);
            ModbusLink::Exchanged asked =
                link->exchange({.unit = unit, .function = modbusframe::kReportServerId}, stop);
            ScanFind find{
                .slave = id, .line = setting, .answered = {}, .roundTripUs = asked.roundTripUs};
            if (asked.status == ProbeStatus::Answered) {
                const std::string name = printable(asked.reply.data);
                find.answered = said[Msg::ScanServerId] + (name.empty() ? "" : ": " + name);
            } else if (asked.status == ProbeStatus::Exception) {
                find.answered = withValues(said[Msg::ScanExceptionToServerId],
                                           {std::to_string(asked.reply.exception)});
                const ModbusLink::Exchanged read =
                    link->exchange({.unit = unit,
                                    .function = modbus::kReadHoldingRegisters,
                                    .address = 0,
                                    .count = 1},
                                   stop);
                if (read.status == ProbeStatus::Answered)
                    find.answered += said[Msg::ScanRegisterAnswered];
                else if (read.status == ProbeStatus::Exception)
                    find.answered += withValues(said[Msg::ScanRegisterException],
                                                {std::to_string(read.reply.exception)});
            } else if (asked.status == ProbeStatus::BadReply) {
                // A reply that does not fit is said through its fault when one was decoded, else
                // through the link's detail text.
                find.answered = said[Msg::ScanNotFitting] +
                                (asked.fault ? describe(*asked.fault, said) : asked.detail);
            }
            // A timeout leaves `answered` empty, so a silent ID is neither kept nor reported.
            if (!find.answered.empty()) {
                run.found.push_back(find);
                if (callbacks.onFound)
                    callbacks.onFound(find);
            }
            // This check comes after the find but before progress, so a question cut short by the
            // stop is not counted as done.
            if (asked.status == ProbeStatus::NotRun) {
                run.stopped = true;
                break;
            }
            if (callbacks.onProgress)
                callbacks.onProgress(++done, total);
        }
        if (run.stopped)
            break;
    }
    return run;
}

} // namespace telvan
