#pragma once
// --baud, --parity and --stop-bits: a serial line's settings given on the command line, each
// taking the configuration's own when left out.
#include "CliSupport.h"
#include "base/Text.h"
#include "model/Configuration.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

struct LineOptions
{
    std::optional<std::uint32_t> baudRate;
    std::optional<std::uint8_t> parity; // 0 none, 1 odd, 2 even
    std::optional<std::uint8_t> stopBits;

    SerialLine over(SerialLine line) const
    {
        line.baudRate = baudRate.value_or(line.baudRate);
        line.parity = parity.value_or(line.parity);
        line.stopBits = stopBits.value_or(line.stopBits);
        return line;
    }
};

// Takes the three options out of the arguments; nothing, and why on `err`, for a value that is
// not one of theirs.
inline std::optional<LineOptions> takeLineOptions(std::vector<std::string>& arguments,
                                                  std::ostream& err)
{
    LineOptions options;
    if (const std::optional<std::string> baud = takeOption(arguments, "--baud")) {
        const std::optional<std::int32_t> value = parseInteger(*baud);
        if (!value || *value < 300 || *value > 921600) {
            sayFailure(err, Msg::CliBaudTakes);
            return std::nullopt;
        }
        options.baudRate = static_cast<std::uint32_t>(*value);
    }
    if (const std::optional<std::string> parity = takeOption(arguments, "--parity")) {
        const std::string upper = toUpperAscii(*parity);
        if (upper != "NONE" && upper != "ODD" && upper != "EVEN") {
            sayFailure(err, Msg::CliParityTakes);
            return std::nullopt;
        }
        options.parity = upper == "NONE" ? 0 : upper == "ODD" ? 1 : 2;
    }
    if (const std::optional<std::string> stop = takeOption(arguments, "--stop-bits")) {
        if (*stop != "1" && *stop != "2") {
            sayFailure(err, Msg::CliStopBitsTakes);
            return std::nullopt;
        }
        options.stopBits = static_cast<std::uint8_t>(*stop == "1" ? 1 : 2);
    }
    return options;
}

} // namespace telvan::cli
