// A run's --dmx-in-file: a JSON array of at most 512 byte values, or an object whose data is one.
#include "bus/ProbeWriteData.h"
#include "lang/TextTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string why;
    const std::optional<std::vector<std::uint8_t>> levels = telvan::dmxLevelsFromJson(
        std::string_view(reinterpret_cast<const char*>(data), size), telvan::builtInTexts(), why);
    if (levels.has_value() == !why.empty() || (levels && levels->size() > 512))
        std::abort();
    return 0;
}
