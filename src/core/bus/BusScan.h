#pragma once
// Which slaves answer on a line, at which line settings: for each setting and slave ID, one
// harmless question (report server ID, then a read of holding register 0 when that is refused);
// an answer or an exception both mean a slave is there. Never a write.
#include "bus/ModbusProbe.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace telvan {

// The settings a scan tries: `first` (the project's, when there is one), then 9600, 19200, 38400
// and 115200 baud with even, none and odd parity and one stop bit, each once.
std::vector<SerialLine> scanLineSettings(const std::optional<SerialLine>& first);

// "1-247", "5", "1,3,10-20": slave IDs from 1 to 247, in ascending order without repeats;
// nothing for any other text.
std::optional<std::vector<int>> scanIdsOf(const std::string& text);

struct ScanFind
{
    int slave = 0;
    // The setting it answered at; unset over Modbus TCP.
    std::optional<SerialLine> line;
    // What answered: "server ID: ...", "exception 1 to Report Server ID, holding register 0
    // answered"..., in the callbacks' words.
    std::string answered;
    std::int64_t roundTripUs = 0;
};

struct ScanRun
{
    std::vector<ScanFind> found;
    bool stopped = false;
    // Set when the port or the connection could not be opened (at `failedLine` on a serial line).
    PortOpenFailure failure;
    std::optional<SerialLine> failedLine;
};

struct ScanCallbacks
{
    // A setting's turn begins (serial lines only).
    std::function<void(const SerialLine&)> onLine = {};
    std::function<void(const ScanFind&)> onFound = {};
    // Questions asked so far, of all there are to ask.
    std::function<void(std::size_t done, std::size_t total)> onProgress = {};
    // The texts the finds are said in; English when none are given.
    const LangStrings* words = nullptr;
};

// Over Modbus TCP `lines` is ignored and each ID is one unit identifier. A stop ends the scan
// after the question under way.
ScanRun runScan(const ProbeEndpoint& endpoint, const std::vector<SerialLine>& lines,
                const std::vector<int>& ids, std::chrono::milliseconds timeout,
                std::stop_token stop, const ScanCallbacks& callbacks = {});

} // namespace telvan
