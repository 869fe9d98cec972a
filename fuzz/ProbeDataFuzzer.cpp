// The probe's --data file: a JSON array of byte values, or an object whose data is one.
#include "bus/ProbeWriteData.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string why;
    const std::optional<telvan::DataBytes> area =
        telvan::writeAreaFromJson(std::string_view(reinterpret_cast<const char*>(data), size), why);
    if (area.has_value() == !why.empty())
        std::abort();
    return 0;
}
