/*
 * Reads fuzzed bytes as the DMX defaults file for 512 channels, which must always yield 512 rows,
 * then checks those rows.
 */
#include "files/DmxDefaultsFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const telvan::DmxDefaultsRead read = telvan::readDmxDefaultsFile(
        telvan::fuzz::writeInput("DMX_Default_Values.xml", data, size), 512);
    if (read.rows.size() != 512)
        std::abort();
    // Its result is not used; the call only has to finish on any rows the reader gives.
    telvan::firstInvalidDmxRow(read.rows);
    return 0;
}
