/*
 * Turns device settings into parameter-block bytes, and turns four-byte addresses into dotted
 * text. encodeSettings writes each setting at its fixed block offset and leaves every other byte
 * of the block as it was.
 */
#include "image/DeviceSettings.h"

#include "image/ByteWriter.h"

namespace telvan {

std::string dottedAddress(const std::array<std::uint8_t, 4>& address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

void encodeSettings(const DeviceSettings& settings, ParameterBlock& block)
{
    putU16(block, block::kDmxInChannels, settings.dmxInChannels);
    putU16(block, block::kDmxOutChannels, settings.dmxOutChannels);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        block[block::kIpAddress + byte] = settings.ip[byte];
        block[block::kSubnetMask + byte] = settings.mask[byte];
        block[block::kGatewayAddress + byte] = settings.gateway[byte];
    }
    block[block::kModbusSerialRs232] = settings.rs232 ? 1 : 0;
    putU32(block, block::kModbusBaudRate, settings.baudRate);
    block[block::kModbusParity] = settings.parity;
    block[block::kModbusStopBits] = settings.stopBitsCode;
    // Data bits are written as 8 whatever the settings hold.
    block[block::kModbusDataBits] = 8;
    putU32(block, block::kModbusTimeout, settings.timeoutMs);
    putU32(block, block::kModbusCyclicDelay, settings.cyclicDelayMs);
}

} // namespace telvan
