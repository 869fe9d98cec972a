/*
 * Splits fuzzed text as an IP address. Every part of an accepted split must parse as an integer
 * from 0 to 255.
 */
#include "base/IpAddress.h"
#include "base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::string, 4> parts;
    // Refused texts end the run; only accepted splits are checked.
    if (!telvan::Split_IP_Address(std::string(reinterpret_cast<const char*>(data), size), parts))
        return 0;
    for (const std::string& part : parts) {
        const std::optional<std::int32_t> value = telvan::parseInteger(part);
        if (!value || *value < 0 || *value > 255)
            std::abort();
    }
    return 0;
}
