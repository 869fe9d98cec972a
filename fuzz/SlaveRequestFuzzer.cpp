// Bytes from a master as the simulated slaves take them off the line: Modbus TCP frames, or RTU
// frames cut by their length and by the silence; the first byte picks which.
#include "FuzzPlant.h"
#include "bus/SimulatedSlaves.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static telvan::SimulatedSlaves slaves = [] {
        telvan::SimulatedSlaves made =
            telvan::SimulatedSlaves::fromConfiguration(telvan::fuzz::plant());
        made.setFaults({.silent = {2}, .exceptions = {{5, 4}}});
        return made;
    }();
    std::vector<std::uint8_t> received(data + 1, data + size);
    std::vector<std::pair<std::vector<std::uint8_t>, telvan::ServedRequest>> replies;
    if (data[0] & 1) {
        slaves.answerTcp(received, replies);
        for (const auto& [reply, served] : replies) {
            // No reply only for a request that gets none; every reply a whole MBAP frame.
            if (reply.empty()) {
                if (served.unanswered == telvan::ServedRequest::Unanswered::No)
                    std::abort();
                continue;
            }
            if (reply.size() < 9 ||
                static_cast<std::size_t>((reply[4] << 8) | reply[5]) + 6 != reply.size())
                std::abort();
        }
    } else {
        slaves.answerRtu(received, true, {17}, replies);
        if (!received.empty())
            std::abort(); // the silence ends every frame
    }
    if ((data[0] & 2) != 0)
        slaves.tick();
    return 0;
}
