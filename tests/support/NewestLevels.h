#pragma once
// What a test's lighting desk or fixture last received of its universe.
#include "dmx/SacnSocket.h"

#include <optional>
#include <vector>

namespace telvan::test {

// The levels of the newest packet waiting, nothing when none came.
inline std::optional<std::vector<std::uint8_t>> newestLevels(SacnReceiver& receiver)
{
    std::vector<SacnReceiver::Arrival> arrivals = receiver.receive();
    if (arrivals.empty())
        return std::nullopt;
    return std::move(arrivals.back().packet.levels);
}

} // namespace telvan::test
