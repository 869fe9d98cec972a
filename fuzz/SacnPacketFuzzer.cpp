// Bytes from the network as the bench run's sACN receiver reads them: a packet taken must encode
// back to the same bytes.
#include "dmx/E131.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<telvan::e131::DataPacket> packet = telvan::e131::decode({data, size});
    if (!packet)
        return 0;
    if (packet->levels.size() > telvan::e131::kSlots)
        std::abort();
    const std::vector<std::uint8_t> again = telvan::e131::encode(*packet);
    // Only the source name's bytes after its end may differ: they are not part of it.
    if (again.size() != size || !std::equal(again.begin(), again.begin() + 44, data) ||
        !std::equal(again.begin() + 108, again.end(), data + 108))
        std::abort();
    return 0;
}
