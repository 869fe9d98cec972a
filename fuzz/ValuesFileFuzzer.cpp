// The simulated slaves' --values-file: slave, type, address and value rows of a CSV file, any
// separator and encoding a spreadsheet writes. A file is taken whole, line by line, or refused.
#include "FuzzPlant.h"
#include "bus/SimulatedSlaves.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    telvan::SimulatedSlaves slaves =
        telvan::SimulatedSlaves::fromConfiguration(telvan::fuzz::plant());
    const telvan::SimulatedSlaves::ValuesRead read =
        slaves.setValuesFromCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.failure && !read.refused.empty())
        std::abort(); // a refused file sets nothing line by line
    // Whatever was set, a bit holds 0 or 1.
    for (const telvan::ServedRange& range : slaves.ranges())
        if (range.table == telvan::PointTable::Coils ||
            range.table == telvan::PointTable::DiscreteInputs)
            for (int point = range.first; point < range.first + range.count; ++point)
                if (slaves.value(range.slave, range.table, point) > 1)
                    std::abort();
    return 0;
}
