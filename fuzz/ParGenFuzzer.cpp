/*
 * Reads fuzzed bytes as ParGen.xml and requires each list choice to fall within its list and the
 * DMX channel count within 1 to 512. The checks and the direction reader run on the same file only
 * to finish on any input.
 */
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = telvan::fuzz::writeInput("ParGen.xml", data, size);
    const telvan::CommParametersRead read = telvan::readParGenFile(file);
    const telvan::CommParameters& values = read.values;
    // List indexes always name an item of their list.
    if (values.dmxDirection < 0 || values.dmxDirection > 1 || values.baudRate < 0 ||
        values.baudRate > 7 || values.parity < 0 || values.parity > 2 || values.stopBits < 0 ||
        values.stopBits > 1 || values.serial < 0 || values.serial > 1)
        std::abort();
    telvan::checkCommParameters(values);
    // The channel count is read from the file a second time by its own reader, apart from
    // readParGenFile.
    const int channels = telvan::readDmxChannelCount(file).channels;
    if (channels < 1 || channels > 512)
        std::abort();
    telvan::dmxDirectionIsInput(file);
    return 0;
}
